/*
 * Fills a community choice box and reads the choice back; the first entry, index 0, always means
 * no community.
 */
#include "common/filterfields.h"

#include <QComboBox>
#include <algorithm>

namespace FilterFields {

void setCommunities(QComboBox *box, const QStringList &names)
{
    // The text is read before clear(), which drops the current choice.
    const QString kept = box->currentText();
    box->clear();
    box->addItem(kAllCommunities);
    box->addItems(names);
    // findText gives -1 when the earlier community is no longer listed; std::max turns that into
    // 0, the all-communities entry.
    box->setCurrentIndex(std::max(0, int(box->findText(kept))));
}

QString chosenCommunity(const QComboBox *box)
{
    // Index 0 (all communities) and -1 (empty box) both give "".
    return box->currentIndex() <= 0 ? QString() : box->currentText();
}

} // namespace FilterFields
