-- The settings database: one table, one record (ID 1); every column has a usable default.
-- The columns and their types are those of store/SettingsColumns.h (a test holds them together):
-- SMALLINT and INTEGER are 16- and 32-bit whole numbers, REAL and DOUBLE single and double
-- precision, TEXT(n) a text of at most n bytes, DATETIME a date-time text or empty.
CREATE TABLE Settings (
  ID INTEGER PRIMARY KEY,
  MouseSensitivity INTEGER DEFAULT 3,
  ScreenWidth INTEGER DEFAULT 1024,
  ScreenHeight INTEGER DEFAULT 768,
  RenderDevice TEXT(255) DEFAULT 'OpenGL',
  ViewDistance REAL DEFAULT 60000,
  FogDistance REAL DEFAULT 30000,
  FogColor REAL DEFAULT 0,
  WireFrame BOOLEAN DEFAULT False,
  SoundEnabled BOOLEAN DEFAULT True,
  Score1st TEXT(255) DEFAULT '1st 0(s)',
  Score2nd TEXT(255) DEFAULT '2nd 0(s) 0(s)',
  Score1 INTEGER DEFAULT 0,
  Score2 INTEGER DEFAULT 0,
  Score3 INTEGER DEFAULT 0,
  GainMode SMALLINT DEFAULT 0,
  MuseTime DATETIME DEFAULT '',
  WonTime INTEGER DEFAULT 0,
  SakeTime DATETIME DEFAULT '',
  TooTime INTEGER DEFAULT 0,
  DownTime DATETIME DEFAULT '',
  LocX DOUBLE DEFAULT 0,
  LocY DOUBLE DEFAULT 0,
  LocZ DOUBLE DEFAULT 0,
  BoxSize INTEGER DEFAULT 150000
);
INSERT INTO Settings (ID) VALUES (1);
