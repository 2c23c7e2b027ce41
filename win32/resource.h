// Identifiers of the Windows face's resources and controls, shared by
// ravelbox.rc and the C++ code. Control and command identifiers carry the
// names the windows' controls have in every face (lvFiles, miNew, ...), so
// the two faces and their tests speak of the same things.
#pragma once

// Icons. The first is the program's icon, which Explorer shows.
#define IDI_RAVELBOX 1
#define IDI_NEW 101
#define IDI_OPEN 102
#define IDI_SAVE 103
#define IDI_ADD_FILE 104
#define IDI_REMOVE_FILE 105
#define IDI_MOVE_UP 106
#define IDI_MOVE_DOWN 107
#define IDI_COMPILE 108
#define IDI_HOME 109
#define IDI_ABOUT 110
#define IDI_BROWSE 111
#define IDI_OK 112
#define IDI_ABOUT_PICTURE 113
#define IDI_ADD_FOLDER 114
#define IDI_CONTAINING_FOLDER 115

// Windows, the main menu and the accelerator table.
#define IDD_fResource 200
#define IDD_fCompiler 201
#define IDD_fAbout 202
#define IDD_WARNINGS 203
#define IDR_mmResource 210
#define IDR_ACCELERATORS 211

// Commands: menu entries, toolbar buttons and accelerators share them.
#define ID_miNew 1001
#define ID_miOpen 1002
#define ID_miSave 1003
#define ID_miSave_As 1004
#define ID_miCompile 1005
#define ID_miExit 1006
#define ID_miAdd_File 1007
#define ID_miRemove_File 1008
#define ID_miMove_Up 1009
#define ID_miMove_Down 1010
#define ID_miVantrel_Home 1011
#define ID_miAbout 1012
#define ID_miAdd_Folder 1013
#define ID_miOpen_Containing_Folder 1014
#define ID_miExtract_Files 1015
// File > Recent Projects: miRecent1 .. miRecent8, newest first.
#define ID_miRecent1 1021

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

// Controls of the progress window; bbOK is the system's IDOK.
#define ID_lCompiler 1200
#define ID_pbCompiler 1201
#define ID_bbCancel 1202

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
