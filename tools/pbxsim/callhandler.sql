-- The call handler application's tables as the phone sees them: the columns
-- the phone reads with SELECT * keep their positions; columns the phone
-- reads only by position have names of their own here. Windows-1252 text is
-- stored as latin1. The phone creates none of this; the simulator's call
-- handler mode and the tests do.

CREATE TABLE IF NOT EXISTS `dalmcalls` (
  `Id` INT UNSIGNED NOT NULL AUTO_INCREMENT,
  `DateTime` DATETIME NOT NULL,
  `ObjId` INT NOT NULL,
  `CallType` TINYINT NOT NULL,
  `Occurrences` INT NOT NULL DEFAULT 1,
  `Number` VARCHAR(64) NOT NULL DEFAULT '',
  `PartyObjId` INT NOT NULL DEFAULT 0,
  `CallRef` INT UNSIGNED NOT NULL DEFAULT 0,
  PRIMARY KEY (`Id`)
) ENGINE=InnoDB DEFAULT CHARSET=latin1;

CREATE TABLE IF NOT EXISTS `missed` (
  `Id` INT UNSIGNED NOT NULL AUTO_INCREMENT,
  `CallerNumber` VARCHAR(64) NOT NULL DEFAULT '',
  `CallerName` VARCHAR(128) NOT NULL DEFAULT '',
  `CallTime` DATETIME NOT NULL,
  `ExtId` INT NOT NULL DEFAULT 0,
  `Flags` INT NOT NULL DEFAULT 0,
  `GroupId` INT NOT NULL DEFAULT 0,
  `ExtNum` VARCHAR(64) NOT NULL DEFAULT '',
  `ExtName` VARCHAR(128) NOT NULL DEFAULT '',
  `Occurrences` INT NOT NULL DEFAULT 1,
  `CallId` INT UNSIGNED NULL,
  PRIMARY KEY (`Id`)
) ENGINE=InnoDB DEFAULT CHARSET=latin1;

CREATE TABLE IF NOT EXISTS `missed_flag` (
  `Id` INT NOT NULL,
  `TimeStamp` INT UNSIGNED NULL,
  PRIMARY KEY (`Id`)
) ENGINE=InnoDB DEFAULT CHARSET=latin1;

CREATE TABLE IF NOT EXISTS `systick` (
  `ID` INT NOT NULL,
  `SysTick` INT UNSIGNED NULL,
  PRIMARY KEY (`ID`)
) ENGINE=InnoDB DEFAULT CHARSET=latin1;

CREATE TABLE IF NOT EXISTS `calls` (
  `Id` INT UNSIGNED NOT NULL AUTO_INCREMENT,
  `CallTime` DATETIME NOT NULL,
  `Number` VARCHAR(64) NOT NULL DEFAULT '',
  `Flags` INT NOT NULL DEFAULT 0,
  PRIMARY KEY (`Id`)
) ENGINE=InnoDB DEFAULT CHARSET=latin1;

CREATE TABLE IF NOT EXISTS `newbook` (
  `Id` INT UNSIGNED NOT NULL AUTO_INCREMENT,
  `Number` VARCHAR(400) NOT NULL DEFAULT '',
  `Name` VARCHAR(400) NOT NULL DEFAULT '',
  PRIMARY KEY (`Id`)
) ENGINE=InnoDB DEFAULT CHARSET=latin1;
