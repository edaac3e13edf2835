-- Version 9: a save's key in the number register, the office's settings,
-- and the history list's whole order as one index.
CREATE INDEX P_ORDERDBAK_list ON P_ORDERDBAK(nf, yf, sjxh, iid);
DROP INDEX IF EXISTS P_ORDERDBAK_order;
ALTER TABLE bciidb ADD COLUMN bcj TEXT;
CREATE UNIQUE INDEX bciidb_bcj ON bciidb(bcj) WHERE bcj IS NOT NULL;
CREATE TABLE dwszb (mc TEXT NOT NULL PRIMARY KEY, z TEXT);
PRAGMA user_version = 9;
