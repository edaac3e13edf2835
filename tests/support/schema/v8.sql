-- Version 8: a household's area, persons and phone.
ALTER TABLE hhb ADD COLUMN mj REAL;
ALTER TABLE hhb ADD COLUMN rk INTEGER;
ALTER TABLE hhb ADD COLUMN dh TEXT COLLATE NOCASE;
PRAGMA user_version = 8;
