// The numeric ids of the resource library (resources.rcc) that the three programs use, by kind:
// strings (strings/<program>.ini), icons, bitmaps, menus and dialog templates (each file says its
// id inside), and the ids of the controls and commands inside the templates, the menu and the
// skin. The numbers are fixed: scripts pass string ids to message boxes, and a template's
// controls are found by their ids.
#pragma once

namespace zorvik {

// --- Dialog templates (dialogs/) ---

inline constexpr unsigned kMainDialogTemplate = 129;       // main_dialog.ui
inline constexpr unsigned kSkinWindowTemplate = 130;       // skin_window.ui
inline constexpr unsigned kAboutTemplate = 145;            // about.ui
inline constexpr unsigned kTipsTemplate = 165;             // tips.ui
inline constexpr unsigned kAnimationPickerTemplate = 170;  // animation_picker.ui
inline constexpr unsigned kTextInputTemplate = 174;        // text_input.ui
inline constexpr unsigned kFileInputTemplate = 179;        // file_input.ui
inline constexpr unsigned kMirrorHintTemplate = 180;       // mirror_hint.ui
// The pack creator's pages.
inline constexpr unsigned kWelcomePageTemplate = 2107;     // pack_welcome_page.ui
inline constexpr unsigned kMoviePageTemplate = 2108;       // pack_movie_page.ui
inline constexpr unsigned kPicturesPageTemplate = 2109;    // pack_pictures_page.ui
inline constexpr unsigned kCompletionPageTemplate = 2110;  // pack_completion_page.ui
inline constexpr unsigned kTargetPageTemplate = 2111;      // pack_target_page.ui

// --- Icons (icons/) ---

inline constexpr unsigned kProgramIcon = 101;     // program.svg: each program's own icon
inline constexpr unsigned kMainWindowIcon = 158;  // main_window.svg: the window and the tray

// --- Bitmaps (bitmaps/) ---

inline constexpr unsigned kZoomLevel0Bitmap = 138;        // zoom_level_0.svg
inline constexpr unsigned kZoomLevel1Bitmap = 139;        // zoom_level_1.svg
inline constexpr unsigned kZoomLevel2Bitmap = 140;        // zoom_level_2.svg
inline constexpr unsigned kAlignLeftBitmap = 176;         // align_left.svg
inline constexpr unsigned kAlignCentreBitmap = 177;       // align_centre.svg
inline constexpr unsigned kAlignRightBitmap = 178;        // align_right.svg
inline constexpr unsigned kCheckBoxTickBitmap = 190;      // check_box_tick.svg (main dialog)
inline constexpr unsigned kWizardHeaderBitmap = 2102;     // pack_wizard_header.svg
inline constexpr unsigned kWizardWatermarkBitmap = 2103;  // pack_wizard_watermark.svg

// --- Menus (menus/) ---

inline constexpr unsigned kTrayMenu = 134;  // tray_menu.json

// Its commands.
inline constexpr int kCmdShow = 32771;
inline constexpr int kCmdExit = 32784;
inline constexpr int kCmdAutoPopup = 32786;
inline constexpr int kCmdHelpFile = 32787;
inline constexpr int kCmdUpdatePage = 32790;
inline constexpr int kCmdStartWithSession = 32792;
inline constexpr int kCmdMoreAnimations = 32794;
inline constexpr int kCmdPackCreator = 32800;

// --- Strings of the main program (strings/zorvik.ini) ---

inline constexpr unsigned kTooltip = 131;      // the tray icon's tooltip
inline constexpr unsigned kBalloonText = 133;  // the tray icon's balloon
inline constexpr unsigned kProgramCaption =
    134;                                       // "already running", failures, the balloon's title
inline constexpr unsigned kRunningText = 135;  // "already running", with a notification area
// Tooltips of the skin's buttons.
inline constexpr unsigned kCloseButtonTooltip = 141;
inline constexpr unsigned kRedPageTooltip = 142;
inline constexpr unsigned kGreenPageTooltip = 143;
inline constexpr unsigned kBluePageTooltip = 144;
inline constexpr unsigned kHelpButtonTooltip = 147;
inline constexpr unsigned kAboutButtonTooltip = 148;
// The tips, in the order they are shown.
inline constexpr unsigned kTipStrings[4] = {145, 166, 149, 167};
// Questions before a tray menu setting is switched off, and their caption.
inline constexpr unsigned kStartWithSessionQuestion = 156;
inline constexpr unsigned kAutoPopupQuestion = 157;
inline constexpr unsigned kQuestionCaption = 158;
inline constexpr unsigned kMoreAnimationsTooltip = 162;  // the animation picker's button
// Tooltips of the file-input dialog's controls.
inline constexpr unsigned kNextPictureTooltip = 163;
inline constexpr unsigned kPreviousPictureTooltip = 164;
inline constexpr unsigned kSlideshowTooltip = 165;
inline constexpr unsigned kPictureStepTooltip = 168;
inline constexpr unsigned kUseTypedFileTooltip = 169;
inline constexpr unsigned kStretchTooltip = 170;
// Strings of our own.
inline constexpr unsigned kEndedByFailure = 9500;
inline constexpr unsigned kRunningTextWithoutTray = 9501;
inline constexpr unsigned kNotOpened = 9502;  // a page or the help could not be opened
inline constexpr unsigned kNoDriverNotice = 9503;

// --- Strings of the pack installer (strings/installer.ini) ---

inline constexpr unsigned kInstallerCaption = 4104;
inline constexpr unsigned kNoPackGiven = 4105;
inline constexpr unsigned kConfirmInstall = 4106;
inline constexpr unsigned kInstallFailed = 4107;
inline constexpr unsigned kReplaceExisting = 4108;
inline constexpr unsigned kPermissionDenied = 4110;
inline constexpr unsigned kBadSignature = 4111;
inline constexpr unsigned kMissingModules = 4112;
inline constexpr unsigned kBadVersion = 4113;
inline constexpr unsigned kInstalled = 4114;
// The Flash Player installation: its messages and their captions, and the download dialog.
inline constexpr unsigned kFlashFailureCaption = 4115;
inline constexpr unsigned kFlashFailureText = 4116;
inline constexpr unsigned kFlashQuestionText = 4117;
inline constexpr unsigned kFlashQuestionCaption = 4118;
inline constexpr unsigned kFlashInformationCaption = 4119;
inline constexpr unsigned kFlashInformationText = 4120;
inline constexpr unsigned kFlashDownloadDialog = 4130;
inline constexpr int kIdFlashProgress = 5000;  // its progress bar, 0..255

// --- Strings of the pack creator (strings/swf2zorvik.ini) ---

inline constexpr unsigned kMoviePageTitle = 2001;
inline constexpr unsigned kPackMessageCaption = 2002;
inline constexpr unsigned kPicturesPageTitle = 2003;
inline constexpr unsigned kNotSwfMessage = 2004;
inline constexpr unsigned kIdleNotPngMessage = 2005;
inline constexpr unsigned kHighlightedNotPngMessage = 2006;
inline constexpr unsigned kPressedNotPngMessage = 2007;
inline constexpr unsigned kIdleSizeMessage = 2008;
inline constexpr unsigned kHighlightedSizeMessage = 2009;
inline constexpr unsigned kPressedSizeMessage = 2010;
inline constexpr unsigned kTargetPageTitle = 2011;
inline constexpr unsigned kTargetExistsQuestion = 2012;
inline constexpr unsigned kBadTargetNameMessage = 2013;
inline constexpr unsigned kNoFlashPlayerFolderMessage = 2014;
inline constexpr unsigned kPermissionDeniedMessage = 2015;
inline constexpr unsigned kNoSuchFolderMessage = 2016;
inline constexpr unsigned kMoviePageSubTitle = 2017;
inline constexpr unsigned kPicturesPageSubTitle = 2018;
inline constexpr unsigned kTargetPageSubTitle = 2019;
inline constexpr unsigned kPackNotWrittenMessage = 2020;
inline constexpr unsigned kCannotStartMessage = 2021;

// --- Controls of the main dialog (129) ---

inline constexpr int kIdFaceTracking = 1000;
inline constexpr int kIdDebug1 = 1006;
inline constexpr int kIdDebug2 = 1007;
inline constexpr int kIdNoiseFilter = 1008;
inline constexpr int kIdShowFaceLocation = 1010;
inline constexpr int kIdZoomUpDown = 1014;
inline constexpr int kIdZoomLabel = 1016;
inline constexpr int kIdSolarize = 1017;
inline constexpr int kIdInverse = 1019;
inline constexpr int kIdEdgeDetection = 1020;
inline constexpr int kIdDebug3 = 1038;
inline constexpr int kIdSlotCheck0 = 1054;  // the animation slots' check boxes, 1054 .. 1059
inline constexpr int kIdDriverNotice = 9510;
inline constexpr int kIdZoomPicture = 65535;

// The skin's buttons on the main dialog, as the commands they give.
inline constexpr int kCmdClose = 1029;
inline constexpr int kCmdRedPage = 1030;
inline constexpr int kCmdGreenPage = 1031;
inline constexpr int kCmdBluePage = 1032;
inline constexpr int kCmdAbout = 1033;
inline constexpr int kCmdHelp = 1034;
inline constexpr int kCmdAnimButton0 = 1044;  // the animation buttons, 1044 .. 1049

// --- Controls of the small dialogs ---

// Every template dialog: its OK and Cancel buttons.
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
// The About box (145): the product page and the update page.
inline constexpr int kIdAboutProductPage = 3;
inline constexpr int kIdAboutUpdatePage = 4;
// The tips (165) and the mirror hint (180).
inline constexpr int kIdTipsShowAtStart = 1038;
inline constexpr int kIdTipsNext = 1050;
inline constexpr int kIdTipsPrevious = 1051;
inline constexpr int kIdTipText = 1052;
inline constexpr int kIdPicture = 1053;
// The file input of a script (179).
inline constexpr int kIdFileStretch = 1038;
inline constexpr int kIdFilePrevious = 1084;
inline constexpr int kIdFilePath = 1086;
inline constexpr int kIdFileUseTyped = 1087;
inline constexpr int kIdFileBrowse = 1088;
inline constexpr int kIdFileArrow = 1089;
inline constexpr int kIdFileSlideshow = 1090;
inline constexpr int kIdFileNext = 1091;
// The animation picker (170).
inline constexpr int kIdPickerList = 1062;
inline constexpr int kIdPickerTree = 1083;
inline constexpr int kIdPickerMoreButton = 1084;
inline constexpr int kIdPickerBackground = 1086;
// A script's text input (174).
inline constexpr int kIdTextInputLine = 1046;
inline constexpr int kIdTextInputTake = 1074;
inline constexpr int kIdTextInputStyle = 1075;
inline constexpr int kIdTextInputFont = 1076;
inline constexpr int kIdTextInputSize = 1077;
inline constexpr int kIdTextInputColour = 1079;
inline constexpr int kIdTextInputAlignment = 1081;

// --- Controls of the pack creator's pages (2107 .. 2111) ---

inline constexpr int kTitleText = 3000;
inline constexpr int kIdlePictureBox = 3006;
inline constexpr int kHighlightedPictureBox = 3007;
inline constexpr int kPressedPictureBox = 3008;
inline constexpr int kMovieBrowseButton = 3013;
inline constexpr int kMoviePathBox = 3014;
inline constexpr int kIdleBrowseButton = 3015;
inline constexpr int kHighlightedBrowseButton = 3016;
inline constexpr int kPressedBrowseButton = 3017;
inline constexpr int kTargetPathBox = 3018;
inline constexpr int kTargetBrowseButton = 3019;
inline constexpr int kCategoryBox = 3020;

}  // namespace zorvik
