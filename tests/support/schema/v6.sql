-- From version 5 to 6: payments taken at the desk (one per receipt) and the
-- indexes of the unpaid receipts.
CREATE TABLE IF NOT EXISTS skjlb (iid INTEGER PRIMARY KEY AUTOINCREMENT, sksj TEXT NOT NULL, skr TEXT COLLATE NOCASE, skfs TEXT COLLATE NOCASE NOT NULL, je REAL NOT NULL, sjxh TEXT COLLATE NOCASE NOT NULL, lbmc TEXT COLLATE NOCASE NOT NULL, UNIQUE (sjxh, lbmc));
CREATE INDEX IF NOT EXISTS skjlb_sksj ON skjlb(sksj);
CREATE INDEX IF NOT EXISTS P_ORDERD_unpaid ON P_ORDERD(cmc, bhmc, nf, yf) WHERE fkzt = '未付款';
CREATE INDEX IF NOT EXISTS P_ORDERDBAK_unpaid ON P_ORDERDBAK(cmc, bhmc, nf, yf) WHERE fkzt = '未付款';
PRAGMA user_version = 6;
