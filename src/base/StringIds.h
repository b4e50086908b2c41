// Every string id the code uses, by name. The texts are in
// resources/strings_it.inc and resources/strings_en.inc; a test checks that
// every id listed in kAllStringIds has a text in both languages.
//
// Threading: constants only.
#pragma once

#include <array>

namespace zy {

inline constexpr int kStringKeyCreateFailed = 103;  // %1 = key path
inline constexpr int kStringValueSetFailed = 106;   // %1 = value name
inline constexpr int kStrInvalidParameters = 114;
inline constexpr int kStrWelcomeTitle = 150;
inline constexpr int kErrClosedByServer = 153;  // "Connessione abbattuta dal server"
inline constexpr int kStrLinkDown = 155;
inline constexpr int kErrConnect = 157;  // "Errore %1: impossibile connettersi al sistema"
inline constexpr int kStrGenericConnectError = 160;
inline constexpr int kStrNotConfigured = 162;
inline constexpr int kErrThread = 164;  // "Errore connessione: ... errore %1"
inline constexpr int kStrInvalidIpAddress = 219;
inline constexpr int kStrModuleMissing = 239;
inline constexpr int kErrRecv = 275;  // "Recv(): errore %1"
inline constexpr int kStrIncompatible = 287;
inline constexpr int kStrNotAvailable = 288;
inline constexpr int kStrFontFailed = 309;
inline constexpr int kStrNotExisting = 316;
inline constexpr int kStrOptionDisabled = 318;
inline constexpr int kStrNoPort = 321;
inline constexpr int kStrAudioNotSupported = 328;
inline constexpr int kStrAudioDeviceError = 332;
inline constexpr int kStrPlaybackFormatRefused = 333;
inline constexpr int kStrAlreadyConnected = 350;
inline constexpr int kStrTitleBasic = 356;
inline constexpr int kStrTitlePro = 357;
inline constexpr int kStrBadPassword = 367;
inline constexpr int kStrAlreadyRunning = 386;
inline constexpr int kStrTitleHotel = 388;
inline constexpr int kStrVersion = 389;
inline constexpr int kStrInvalidSettingsPassword = 393;
inline constexpr int kStrInvalidSetting = 395;
inline constexpr int kStrRetryCountdown = 403;
inline constexpr int kStrVersionLabel = 326;  // "Versione:"

// The tariff and the charge settings.
inline constexpr int kStrTariffOpenFailed = 397;
inline constexpr int kStrTariffReadFailed = 399;
inline constexpr int kStrTariffLineErrors = 401;  // %1 = the line numbers
inline constexpr int kStrChargeSettingsInvalid = 402;

// The local command pipe.
inline constexpr int kStrPipeStartFailed = 408;

// The phone window.
inline constexpr int kStrConfirmClose = 353;
inline constexpr int kStrView = 305;
inline constexpr int kStrExtension = 192;
inline constexpr int kStrClearKey = 139;
inline constexpr int kStrYes = 310;
inline constexpr int kStrNo = 248;
inline constexpr int kStrAlarm = 107;
inline constexpr int kStrArrowDown = 121;
inline constexpr int kStrArrowLeft = 123;
inline constexpr int kStrArrowRight = 126;
inline constexpr int kStrArrowUp = 129;
inline constexpr int kStrNotDisturb = 185;
inline constexpr int kStrMessages = 236;
inline constexpr int kStrCallList = 238;
inline constexpr int kStrMute = 245;
inline constexpr int kStrHold = 215;
inline constexpr int kStrIdentity = 432;
inline constexpr int kStrSetMode = 434;
inline constexpr int kStrOffHook = 435;
inline constexpr int kStrOnHook = 436;

// The sound devices.
inline constexpr int kStrAudioReconnecting = 61800;    // lost, reconnecting
inline constexpr int kStrAudioMovedToDefault = 61801;  // moved to the default device
inline constexpr int kStrAudioDeviceMissing = 61802;   // %1 = the stored device

// The link and the login.
inline constexpr int kStrNoReply = 61810;     // a request unanswered for the time-out
inline constexpr int kStrConnecting = 61811;  // the login dialog while it connects
// The tray icon and the desktop notice of an incoming call.
inline constexpr int kStrTrayLoggedIn = 61820;
inline constexpr int kStrTrayRinging = 61821;  // also the notice's title
inline constexpr int kStrTrayInCall = 61822;
inline constexpr int kStrTrayLinkLost = 61823;
inline constexpr int kStrTrayMissedCall = 61824;
// The call list.
inline constexpr int kStrFromTo = 212;        // column "Da/a"
inline constexpr int kStrReceivedMade = 273;  // column "Ricevuta/effettuata"
inline constexpr int kStrOccurrences = 252;   // column "Occorrenze"
inline constexpr int kStrDeleteCallsQuestion = 369;
inline constexpr int kStrCallsNotDeleted = 61870;  // the stored history could not be deleted
// The missed-call panel.
inline constexpr int kStrMissedCallsTitle = 136;  // "Chiamate non servite"
inline constexpr int kStrCallerNumber = 179;      // column "Numero chiamante"
inline constexpr int kStrCallerName = 180;        // column "Nome chiamante"
inline constexpr int kStrCallTime = 186;          // column "Data e ora chiamata"
inline constexpr int kStrGroup = 383;             // column "Gruppo"
inline constexpr int kStrDeleteRecordsQuestion = 304;

// The directories and their files.
inline constexpr int kStrSameFieldTwice = 205;
inline constexpr int kStrBadFileFormat = 207;
inline constexpr int kStrFileOpenError = 208;
inline constexpr int kStrFileReadError = 209;
inline constexpr int kStrFileWriteError = 210;
inline constexpr int kStrImported = 218;  // %1 imported of %2 lines
inline constexpr int kStrPhoneNumber = 260;
inline constexpr int kStrNoShortNumberField = 280;
inline constexpr int kStrNoNameField = 281;
inline constexpr int kStrNoNumberField = 282;
inline constexpr int kStrShortNumberUsed = 293;
inline constexpr int kStrAskHeader = 308;
inline constexpr int kStrCannotLoadLists = 311;
inline constexpr int kStrNoAreaField = 415;
inline constexpr int kStrExportTitle = 166;
inline constexpr int kStrCsvFilter = 168;
inline constexpr int kStrShortNumber = 61830;         // "Numero breve"
inline constexpr int kStrName = 61831;                // "Nome"
inline constexpr int kStrArea = 61832;                // "Area"
inline constexpr int kStrField = 61833;               // "Campo"
inline constexpr int kStrRecordTooLong = 61835;       // name and number do not fit a record
inline constexpr int kStrImportNothing = 61836;       // the directory was left unchanged
inline constexpr int kStrShortNumberInvalid = 61845;  // the editor's short number does not fit

// Programmable keys: the trunk key's prefix, class and lamp state names.
inline constexpr int kStrKeysNotLoaded = 269;        // the view menu's keys when not loaded
inline constexpr int kStrKeyTrunkPrefix = 61910;     // "Urbana: " (ends with a blank)
inline constexpr int kStrKeyClassExtension = 61911;  // then trunk, stored, numbered, other
inline constexpr int kStrKeyClassTrunk = 61912;
inline constexpr int kStrKeyClassStored = 61913;
inline constexpr int kStrKeyClassNumbered = 61914;
inline constexpr int kStrKeyClassOther = 61915;
inline constexpr int kStrKeyClassRoom = 61916;
inline constexpr int kStrKeyState0 = 61917;  // states 0..7: 61917..61924
inline constexpr int kStrKeyRoomFree = 61925;
inline constexpr int kStrKeyRoomOccupied = 61926;
inline constexpr int kStrKeyRoomVacated = 61927;
inline constexpr int kStrKeyTooltip = 61928;  // %1 class, %2 state

// The call handler's database.
inline constexpr int kStrCallHandlerStartFailed = 130;

// The missed calls.
inline constexpr int kStrMissedNameNotAdded = 61871;  // the phone book insert failed
inline constexpr int kStrMissedTextTooLong = 61872;   // the statement would not fit
inline constexpr int kStrMissedOff = 61873;           // the cooperation is off
inline constexpr int kStrMissedTaken = 61874;         // another operator's claim won
inline constexpr int kStrMissedNoDigits = 61875;      // nothing to dial in the number
inline constexpr int kStrMissedNotDeleted = 61876;    // the delete did not reach the database
// The charge views.
inline constexpr int kStrChargesByCode = 140;       // title, followed by the codes
inline constexpr int kStrChargesByExtension = 141;  // title, followed by the extensions
inline constexpr int kStrTotalPulsesRow = 298;      // "Scatti totali"
inline constexpr int kStrServiceNotActive = 323;
inline constexpr int kStrTotalCostRow = 404;      // "Costo totale"
inline constexpr int kStrChargeDocument = 405;    // "Documentazione addebiti"
inline constexpr int kStrEnterInteger = 61712;    // "Immettere un valore integer."
inline constexpr int kStrBadAccountCode = 61890;  // an account code outside 0-65535
inline constexpr int kStrBadThreshold = 61891;    // a pulse threshold outside 0-255
inline constexpr int kStrBadCodeList = 61892;     // the filter's code list
inline constexpr int kStrPrintFailed = 61893;     // the printer could not be used
// The groups panel.
inline constexpr int kStrGroupCheckOutFailed = 62090;  // %1: the members not checked out
// The system parameters dialog.
inline constexpr int kStrInvalidSettingNamed = 62160;  // %1: the field's caption
inline constexpr int kStrValueOutOfRange = 62161;      // %1: the field, %2 - %3 the range

// SMS runs and the send dialog.
inline constexpr int kStrSmsBadLine = 62060;       // %1 line number of a refused list line
inline constexpr int kStrSmsCannotOpen = 62061;    // %1 the list file
inline constexpr int kStrSmsImported = 62062;      // %1 recipients, %2 lines read
inline constexpr int kStrSmsReportFailed = 62063;  // %1 the report file
inline constexpr int kStrSmsSendFailed = 62064;    // the frame did not go out
inline constexpr int kStrSmsArea = 62065;          // "Area", before the numbers 1-16
inline constexpr int kStrSmsRunFinished = 62066;   // %1 the report file

// The keyboard configuration.
inline constexpr int kStrShortcutRowColumn = 259;       // "Tasto"
inline constexpr int kStrShortcutModifierColumn = 244;  // "Modificatore"
inline constexpr int kStrShortcutKeyColumn = 221;       // "Tasto della tastiera"
inline constexpr int kStrModNone = 62130;               // "Nessuno", then the seven combinations
inline constexpr int kStrModAlt = 62131;
inline constexpr int kStrModCtrl = 62132;
inline constexpr int kStrModShift = 62133;
inline constexpr int kStrModCtrlAlt = 62134;
inline constexpr int kStrModCtrlShift = 62135;
inline constexpr int kStrModAltShift = 62136;
inline constexpr int kStrModCtrlAltShift = 62137;
inline constexpr int kStrKeySpace = 62138;
inline constexpr int kStrKeyPageUp = 62139;
inline constexpr int kStrKeyPageDown = 62140;
inline constexpr int kStrKeyEnd = 62141;
inline constexpr int kStrKeyHome = 62142;
inline constexpr int kStrKeyEsc = 62143;
inline constexpr int kStrKeyFunction = 62144;        // %1 the number of the F key
inline constexpr int kStrProgKeyRow = 62145;         // %1 the key's index + 1
inline constexpr int kStrShortcutsNotSaved = 62146;  // %1 the shortcut file

// Every id above, for the check against the tables.
inline constexpr std::array kAllStringIds = {
    kStringKeyCreateFailed,
    kStringValueSetFailed,
    kStrPipeStartFailed,
    kStrInvalidParameters,
    kStrWelcomeTitle,
    kErrClosedByServer,
    kStrLinkDown,
    kErrConnect,
    kStrGenericConnectError,
    kStrNotConfigured,
    kErrThread,
    kStrInvalidIpAddress,
    kStrModuleMissing,
    kErrRecv,
    kStrIncompatible,
    kStrNotAvailable,
    kStrFontFailed,
    kStrNotExisting,
    kStrOptionDisabled,
    kStrNoPort,
    kStrAudioNotSupported,
    kStrAudioDeviceError,
    kStrPlaybackFormatRefused,
    kStrAlreadyConnected,
    kStrTitleBasic,
    kStrTitlePro,
    kStrBadPassword,
    kStrAlreadyRunning,
    kStrTitleHotel,
    kStrVersion,
    kStrInvalidSettingsPassword,
    kStrInvalidSetting,
    kStrRetryCountdown,
    kStrVersionLabel,
    kStrTariffOpenFailed,
    kStrTariffReadFailed,
    kStrTariffLineErrors,
    kStrChargeSettingsInvalid,
    kStrConfirmClose,
    kStrView,
    kStrExtension,
    kStrClearKey,
    kStrYes,
    kStrNo,
    kStrAlarm,
    kStrArrowDown,
    kStrArrowLeft,
    kStrArrowRight,
    kStrArrowUp,
    kStrNotDisturb,
    kStrMessages,
    kStrCallList,
    kStrMute,
    kStrHold,
    kStrIdentity,
    kStrSetMode,
    kStrOffHook,
    kStrOnHook,
    kStrAudioReconnecting,
    kStrAudioMovedToDefault,
    kStrAudioDeviceMissing,
    kStrNoReply,
    kStrConnecting,
    kStrCallHandlerStartFailed,
    kStrChargesByCode,
    kStrChargesByExtension,
    kStrTotalPulsesRow,
    kStrServiceNotActive,
    kStrTotalCostRow,
    kStrChargeDocument,
    kStrEnterInteger,
    kStrBadAccountCode,
    kStrBadThreshold,
    kStrBadCodeList,
    kStrPrintFailed,
    kStrMissedCallsTitle,
    kStrCallerNumber,
    kStrCallerName,
    kStrCallTime,
    kStrGroup,
    kStrDeleteRecordsQuestion,
    kStrTrayLoggedIn,
    kStrTrayRinging,
    kStrTrayInCall,
    kStrTrayLinkLost,
    kStrTrayMissedCall,
    kStrSameFieldTwice,
    kStrBadFileFormat,
    kStrFileOpenError,
    kStrFileReadError,
    kStrFileWriteError,
    kStrImported,
    kStrPhoneNumber,
    kStrNoShortNumberField,
    kStrNoNameField,
    kStrNoNumberField,
    kStrShortNumberUsed,
    kStrAskHeader,
    kStrCannotLoadLists,
    kStrNoAreaField,
    kStrExportTitle,
    kStrCsvFilter,
    kStrShortNumber,
    kStrName,
    kStrArea,
    kStrField,
    kStrRecordTooLong,
    kStrImportNothing,
    kStrShortNumberInvalid,
    kStrMissedNameNotAdded,
    kStrMissedTextTooLong,
    kStrMissedOff,
    kStrMissedTaken,
    kStrMissedNoDigits,
    kStrMissedNotDeleted,
    kStrKeysNotLoaded,
    kStrKeyTrunkPrefix,
    kStrKeyClassExtension,
    kStrKeyClassTrunk,
    kStrKeyClassStored,
    kStrKeyClassNumbered,
    kStrKeyClassOther,
    kStrKeyClassRoom,
    kStrKeyState0,
    kStrKeyState0 + 1,
    kStrKeyState0 + 2,
    kStrKeyState0 + 3,
    kStrKeyState0 + 4,
    kStrKeyState0 + 5,
    kStrKeyState0 + 6,
    kStrKeyState0 + 7,
    kStrKeyRoomFree,
    kStrKeyRoomOccupied,
    kStrKeyRoomVacated,
    kStrKeyTooltip,
    kStrSmsBadLine,
    kStrSmsCannotOpen,
    kStrSmsImported,
    kStrSmsReportFailed,
    kStrSmsSendFailed,
    kStrSmsArea,
    kStrSmsRunFinished,
    kStrGroupCheckOutFailed,
    kStrShortcutRowColumn,
    kStrShortcutModifierColumn,
    kStrShortcutKeyColumn,
    kStrModNone,
    kStrModAlt,
    kStrModCtrl,
    kStrModShift,
    kStrModCtrlAlt,
    kStrModCtrlShift,
    kStrModAltShift,
    kStrModCtrlAltShift,
    kStrKeySpace,
    kStrKeyPageUp,
    kStrKeyPageDown,
    kStrKeyEnd,
    kStrKeyHome,
    kStrKeyEsc,
    kStrKeyFunction,
    kStrProgKeyRow,
    kStrShortcutsNotSaved,
    kStrInvalidSettingNamed,
    kStrValueOutOfRange,
};

}  // namespace zy
