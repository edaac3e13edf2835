#pragma once

#include "data/householdstore.h"

#include <QString>
#include <optional>

// The household fields of the base data form as typed, and what they save.
namespace HouseholdForm {

struct Texts
{
    QString community;
    QString name;
    QString number;
    QString electricity;   // 上月电表
    QString water;         // 上月水表
    QString area;          // 面积
    QString persons;       // 人口
    QString phone;         // 电话
};

// The form's names of the fields, for messages and the focus.
enum class Field { Community, Name, Number, Electricity, Water, Area, Persons, Phone };

struct Result
{
    std::optional<Households::Household> household;   // set when the texts save
    QString refusal;                                  // what the operator is told otherwise
    Field field = Field::Name;                        // the field the refusal is about
};

// Checks and converts the texts: a name is required; no text holds control
// characters; readings and the area are numbers not below 0, persons a whole
// number not below 0, the phone digits, "-", "+" and spaces. An empty reading
// keeps the stored one, an empty area or persons stores none. Numbers and the
// phone are taken without surrounding spaces, names as typed.
Result parse(const Texts &texts);

// The texts a stored household shows (numbers as the operator would type them).
Texts show(const Households::Household &household);

} // namespace HouseholdForm
