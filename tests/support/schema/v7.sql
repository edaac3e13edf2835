-- From version 6 to 7: the receipt book. Receipts record their operator and
-- the number they reverse, the number register keeps a state per number, the
-- log appears, employees get a role and payments may be reversed. The
-- register's states and the opening rows of the log are written by the
-- program's own adoption step after these statements (see OldDatabase).
ALTER TABLE P_ORDERD ADD COLUMN czy TEXT COLLATE NOCASE;
ALTER TABLE P_ORDERD ADD COLUMN hcdh TEXT COLLATE NOCASE;
ALTER TABLE P_ORDERDBAK ADD COLUMN czy TEXT COLLATE NOCASE;
ALTER TABLE P_ORDERDBAK ADD COLUMN hcdh TEXT COLLATE NOCASE;
ALTER TABLE p_orderd_del ADD COLUMN czy TEXT COLLATE NOCASE;
ALTER TABLE p_orderd_del ADD COLUMN hcdh TEXT COLLATE NOCASE;
ALTER TABLE bciidb ADD COLUMN zt TEXT;
ALTER TABLE bciidb ADD COLUMN kpr TEXT COLLATE NOCASE;
ALTER TABLE bciidb ADD COLUMN kpsj TEXT;
ALTER TABLE bciidb ADD COLUMN czy TEXT COLLATE NOCASE;
ALTER TABLE bciidb ADD COLUMN czsj TEXT;
ALTER TABLE bciidb ADD COLUMN yy TEXT;
ALTER TABLE bciidb ADD COLUMN glh TEXT COLLATE NOCASE;
ALTER TABLE bciidb ADD COLUMN dycs INTEGER NOT NULL DEFAULT 0;
ALTER TABLE bciidb ADD COLUMN bhmc TEXT COLLATE NOCASE;
ALTER TABLE bciidb ADD COLUMN nf TEXT COLLATE NOCASE;
ALTER TABLE bciidb ADD COLUMN yf TEXT COLLATE NOCASE;
ALTER TABLE bciidb ADD COLUMN je REAL;
ALTER TABLE zgxxb ADD COLUMN js TEXT;
UPDATE zgxxb SET js = '管理员';
CREATE TABLE czrzb (xh INTEGER PRIMARY KEY, sj TEXT NOT NULL, czy TEXT, lx TEXT NOT NULL, lbmc TEXT COLLATE NOCASE, sjxh TEXT COLLATE NOCASE, nr TEXT, qhash TEXT NOT NULL, hash TEXT NOT NULL);
CREATE INDEX czrzb_receipt ON czrzb(sjxh, lbmc);
CREATE TRIGGER czrzb_no_update BEFORE UPDATE ON czrzb BEGIN SELECT RAISE(ABORT, '日志不能修改'); END;
CREATE TRIGGER czrzb_no_delete BEFORE DELETE ON czrzb BEGIN SELECT RAISE(ABORT, '日志不能删除'); END;
CREATE TABLE skjlb_v7 (iid INTEGER PRIMARY KEY AUTOINCREMENT, sksj TEXT NOT NULL, skr TEXT COLLATE NOCASE, czy TEXT COLLATE NOCASE, skfs TEXT COLLATE NOCASE NOT NULL, je REAL NOT NULL, sjxh TEXT COLLATE NOCASE NOT NULL, lbmc TEXT COLLATE NOCASE NOT NULL, yid INTEGER, yy TEXT, fkxh INTEGER NOT NULL DEFAULT 1);
INSERT INTO skjlb_v7(iid, sksj, skr, czy, skfs, je, sjxh, lbmc) SELECT iid, sksj, skr, skr, skfs, je, sjxh, lbmc FROM skjlb;
DROP TABLE skjlb;
ALTER TABLE skjlb_v7 RENAME TO skjlb;
CREATE INDEX skjlb_sksj ON skjlb(sksj);
CREATE INDEX skjlb_receipt ON skjlb(sjxh, lbmc);
CREATE UNIQUE INDEX skjlb_undo ON skjlb(yid) WHERE yid IS NOT NULL;
CREATE UNIQUE INDEX skjlb_once ON skjlb(sjxh, lbmc, fkxh) WHERE yid IS NULL;
PRAGMA user_version = 7;
