// Identifiers of the Windows face's resources and controls, shared by
// ravelbox.rc and the C++ code. Control and command identifiers carry the
// names the windows' controls have in every face (lvFiles, miNew, ...), so
// the two faces and their tests speak of the same things.
#pragma once

// Icons by number. The first is the program's icon, which Explorer shows.
#define IDI_RAVELBOX 1
#define IDI_ABOUT_PICTURE 113

// Windows. Their menu and shortcut keys are made from the command rows
// (app/commands.h), the command pictures are named after their files (PICTURE_MOVE_UP).
#define IDD_fResource 200
#define IDD_fCompiler 201
#define IDD_fAbout 202
#define IDD_WARNINGS 203
#define IDD_fScript_Block 204

// Controls of the main window.
#define ID_tbaResource 1100
#define ID_gbFiles 1101
#define ID_lvFiles 1102
#define ID_gbDestination 1103
#define ID_lResource 1104
#define ID_eResource 1105
#define ID_sbResource 1106
#define ID_chMap 1107
#define ID_lMap 1108
#define ID_eMap 1109
#define ID_sbMap 1110
#define ID_sbStatus 1111
#define ID_pnPreview 1112

// Controls of the progress window; bbOK is the system's IDOK.
#define ID_lCompiler 1200
#define ID_pbCompiler 1201
#define ID_bbCancel 1202
#define ID_lProgress 1203

// Controls of the About window.
#define ID_gbGeneral 1300
#define ID_iIcon 1301
#define ID_lName 1302
#define ID_lCredit 1303
#define ID_lWebsite 1304
#define ID_lVantrel_Home 1305
#define ID_lLicense 1306
#define ID_meLicense 1307
#define ID_gbThank 1308
#define ID_lThanks1 1309
#define ID_lThanksText1 1310
#define ID_lWebsite1 1311
#define ID_lThanks_Link1 1312
#define ID_lThanks2 1313
#define ID_lThanksText2 1314
#define ID_lWebsite2 1315
#define ID_lThanks_Link2 1316
#define ID_iPicture 1317

// The box with many warnings.
#define ID_iWarning 1401
#define ID_meWarnings 1402

// The Script Block window; bbClose is the system's IDCANCEL.
#define ID_mScript_Block 1501
#define ID_bbCopy 1502
