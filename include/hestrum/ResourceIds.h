/* Resource numbers of Hestrum.dll: dialog templates, controls, strings,
   bitmaps, icon and logo. Shared by the resource script (windres) and by
   Farlow's C++ code, so it holds plain #defines only. */
#ifndef HESTRUM_RESOURCE_IDS_H
#define HESTRUM_RESOURCE_IDS_H

/* ---- Dialog templates ------------------------------------------------ */
#define IDD_ABOUT                 100
#define IDD_ACQUIRE               102
#define IDD_PROGRESS              103
#define IDD_CONNECTING            139
#define IDD_PREVIEW               140
#define IDD_PICTURE_INFO          141
#define IDD_PREF_COM              142
#define IDD_PREF_DISPLAY          143
#define IDD_PREF_XFER             144
#define IDD_CM_LCD                145
#define IDD_CM_OTHER              146
#define IDD_CM_ALBUM              147
#define IDD_ROTATE                148
#define IDD_ENHANCE               149
#define IDD_GET_CAMERA_PICTURES   150
#define IDD_GET_DISK_PICTURES     151
#define IDD_PREFERENCES           152
#define IDD_CAMERA_FUNCTIONS      153
#define IDD_DISCARD_WARNING       154
#define IDD_TAKING_PICTURE        155
#define IDD_COMM_ERROR            156
#define IDD_UPDATING              157

/* Labels and frames that no code addresses. */
#define IDC_STATIC_TEXT           (-1)

/* Standard dialog buttons, as Win32 numbers them (IDOK, IDCANCEL). */
#define IDC_BUTTON_OK             1
#define IDC_BUTTON_CANCEL         2

/* ---- 100 About box --------------------------------------------------- */
#define IDC_ABOUT_LOGO            100   /* placeholder the logo is drawn on */
/* OK: IDOK */

/* ---- 102 Acquire window ---------------------------------------------- */
#define IDM_ACQ_ABOUT             16    /* system-menu command: About box */
#define IDC_ACQ_FRAME             100   /* picture frame, sunken */
#define IDC_ACQ_HELP_LABEL        103
#define IDC_ACQ_CLOSE_LABEL       104
#define IDC_ACQ_SCROLL            110   /* thumbnail grid scroll bar */
#define IDC_ACQ_CAPTION           120   /* caption line under the frame */
#define IDC_ACQ_STATUS            200   /* status line */
#define IDC_ACQ_CAMERA            300   /* image button CAMERA */
#define IDC_ACQ_CAMERA_LABEL      301
#define IDC_ACQ_DISK              310   /* image button DISK */
#define IDC_ACQ_DISK_LABEL        311
#define IDC_ACQ_TAKE              320   /* image button TAKEP */
#define IDC_ACQ_TAKE_LABEL        321
#define IDC_ACQ_ROTATE            330   /* image button ROTATE */
#define IDC_ACQ_ROTATE_LABEL      331
#define IDC_ACQ_ENHANCE           340   /* image button ENHANCE */
#define IDC_ACQ_ENHANCE_LABEL     341
#define IDC_ACQ_TRANSFER_ONE      350   /* image button TRANSS */
#define IDC_ACQ_TRANSFER_MANY     351   /* image button TRANSM, on top of 350 */
#define IDC_ACQ_TRANSFER_LABEL    352
#define IDC_ACQ_HELP              400   /* image button HELP */
#define IDC_ACQ_PREVIEW           500   /* default push button */
#define IDC_ACQ_INFO              600
#define IDC_ACQ_PREF              800   /* image button PREF */
#define IDC_ACQ_PREF_LABEL        810
#define IDC_ACQ_CMFUNC            900   /* image button CMFUNC */
#define IDC_ACQ_CMFUNC_LABEL      910
#define IDC_ACQ_CLOSE             2     /* image button CLOSE (IDCANCEL) */

/* ---- 103 Progress ---------------------------------------------------- */
#define IDC_PROG_THUMB            101   /* thumbnail box, sunken */
#define IDC_PROG_BAR              1003
#define IDC_PROG_PERCENT          1004
#define IDC_PROG_MESSAGE          1005
/* Cancel: IDCANCEL */

/* ---- 139, 155, 157 Busy notices -------------------------------------- */
#define IDC_NOTICE_TEXT           100

/* ---- 140 Preview ----------------------------------------------------- */
#define IDC_PREV_FRAME            100
#define IDC_PREV_VSCROLL          101
#define IDC_PREV_HSCROLL          102
#define IDC_PREV_VIEW_LABEL       103
#define IDC_PREV_STATUS           200
#define IDC_PREV_FIT              300   /* "Scaled-to-Fit" */
#define IDC_PREV_ACTUAL           301   /* "Actual Size" */
/* Close: IDCANCEL */

/* ---- 141 Picture Information ----------------------------------------- */
#define IDC_INFO_FRAME            100
#define IDC_INFO_NAME_LABEL       200
#define IDC_INFO_QUALITY_LABEL    201
#define IDC_INFO_FLASH_LABEL      202
#define IDC_INFO_SIZE_LABEL       203
#define IDC_INFO_DIMENSIONS_LABEL 204
#define IDC_INFO_DATE_LABEL       205
#define IDC_INFO_APERTURE_LABEL   206
#define IDC_INFO_EXPOSURE_LABEL   207
#define IDC_INFO_ALBUM_LABEL      208
#define IDC_INFO_NAME             300
#define IDC_INFO_QUALITY          301
#define IDC_INFO_FLASH            302
#define IDC_INFO_SIZE             303
#define IDC_INFO_DIMENSIONS       304
#define IDC_INFO_DATE             305
#define IDC_INFO_APERTURE         306
#define IDC_INFO_EXPOSURE         307
#define IDC_INFO_ALBUM            308
/* Close: IDCANCEL */

/* ---- 142 Connection Setup page --------------------------------------- */
#define IDC_PCOM_PORT             300
#define IDC_PCOM_SPEED            400
#define IDC_PCOM_APPLY            500

/* ---- 143 Display Setup page ------------------------------------------ */
#define IDC_PDISP_RESET           100
#define IDC_PDISP_APPLY           200
#define IDC_PDISP_RED_X           300
#define IDC_PDISP_RED_Y           301
#define IDC_PDISP_GREEN_X         302
#define IDC_PDISP_GREEN_Y         303
#define IDC_PDISP_BLUE_X          304
#define IDC_PDISP_BLUE_Y          305
#define IDC_PDISP_GAMMA           306
#define IDC_PDISP_WHITE_TEMP      307

/* ---- 144 Transfer Resolution page ------------------------------------ */
#define IDC_PXFER_1280            100   /* radio buttons 100 + size index */
#define IDC_PXFER_960             101
#define IDC_PXFER_640             102
#define IDC_PXFER_320             103
#define IDC_PXFER_APPLY           500

/* ---- 145 Status LCD page --------------------------------------------- */
#define IDC_LCD_DISPLAY           100   /* hidden placeholder of the display */
#define IDC_LCD_FOCUS_MULTI       200
#define IDC_LCD_FOCUS_SINGLE      201
#define IDC_LCD_FOCUS_MACRO       202
#define IDC_LCD_COMPENSATION      300
#define IDC_LCD_FLASH_AUTO        400
#define IDC_LCD_FLASH_FILL        401
#define IDC_LCD_FLASH_OFF         402
#define IDC_LCD_ALBUM             500
#define IDC_LCD_QUALITY_NONE      600
#define IDC_LCD_QUALITY_BEST      601
#define IDC_LCD_QUALITY_BETTER    602
#define IDC_LCD_QUALITY_GOOD      603
#define IDC_LCD_SHUTTER           700
#define IDC_LCD_APERTURE_WIDE     704
#define IDC_LCD_APERTURE_TELE     705
#define IDC_LCD_TIMER_OFF         800
#define IDC_LCD_TIMER_ON          801
#define IDC_LCD_UPDATE            900

/* ---- 146 Other Camera Function Setup page ---------------------------- */
#define IDC_OTHER_AMPM            113
#define IDC_OTHER_POWER_SAVE      200
#define IDC_OTHER_ZOOM            201
#define IDC_OTHER_LCD_SLEEP       300
#define IDC_OTHER_MACRO_UNIT      400
#define IDC_OTHER_DATE_DISPLAY    500
#define IDC_OTHER_TIME_DISPLAY    501
#define IDC_OTHER_DEFAULT_FLASH   600
#define IDC_OTHER_USER_NAME       700
#define IDC_OTHER_DATE1           800   /* date fields in date-display order */
#define IDC_OTHER_DATE2           801
#define IDC_OTHER_DATE3           802
#define IDC_OTHER_HOUR            803
#define IDC_OTHER_MINUTE          804
#define IDC_OTHER_SPIN_DATE1      810   /* spin of an edit = edit id + 10 */
#define IDC_OTHER_SPIN_DATE2      811
#define IDC_OTHER_SPIN_DATE3      812
#define IDC_OTHER_SPIN_HOUR       813
#define IDC_OTHER_SPIN_MINUTE     814
#define IDC_OTHER_SET_CLOCK       850
#define IDC_OTHER_UPDATE          900

/* ---- 147 Album Setup page -------------------------------------------- */
#define IDC_ALBUM_NAME1           201   /* names 1-8: 201-208 */
#define IDC_ALBUM_NAME2           202
#define IDC_ALBUM_NAME3           203
#define IDC_ALBUM_NAME4           204
#define IDC_ALBUM_NAME5           205
#define IDC_ALBUM_NAME6           206
#define IDC_ALBUM_NAME7           207
#define IDC_ALBUM_NAME8           208
#define IDC_ALBUM_UPLOAD          500

/* ---- 148 Rotate ------------------------------------------------------ */
#define IDC_ROT_LEFT              101   /* quarter turns = id - 100 */
#define IDC_ROT_HALF              102
#define IDC_ROT_RIGHT             103
#define IDC_ROT_APPLY             200
/* Cancel: IDCANCEL; OK: IDOK */

/* ---- 149 Enhance ----------------------------------------------------- */
#define IDC_ENH_PROMPT            100
#define IDC_ENH_AUTO              200   /* radio buttons 200 + mode */
#define IDC_ENH_DAYLIGHT          201
#define IDC_ENH_TUNGSTEN          202
#define IDC_ENH_FLUORESCENT       203
#define IDC_ENH_NONE              204
#define IDC_ENH_CUSTOM            205
#define IDC_ENH_RED_LABEL         206
#define IDC_ENH_GREEN_LABEL       207
#define IDC_ENH_BLUE_LABEL        208
#define IDC_ENH_RED               209
#define IDC_ENH_GREEN             210
#define IDC_ENH_BLUE              211
/* Cancel: IDCANCEL; Apply: IDOK */

/* ---- 150, 151 Get Camera / Disk Pictures ----------------------------- */
#define IDC_SEL_HELP              400
#define IDC_SEL_TREE              1000
#define IDC_SEL_SOURCE            1002
#define IDC_SEL_ADD               1016
#define IDC_SEL_REMOVE            1017
#define IDC_SEL_REMOVE_ALL        1018
#define IDC_SEL_SELECTED          1021
#define IDC_SEL_SHOW_THUMB        1022
#define IDC_SEL_THUMB             1023
/* OK: IDOK; Cancel: IDCANCEL */

/* ---- 152 Preferences host -------------------------------------------- */
#define IDC_PREF_FRAME            100   /* hidden frame the sheet covers */
#define IDC_PREF_HELP             400
/* OK: IDOK; Cancel (default): IDCANCEL */

/* ---- 153 Camera Functions host --------------------------------------- */
#define IDC_CMF_FRAME             100   /* hidden placeholder of the sheet */
#define IDC_CMF_ERASE             200
#define IDC_CMF_HELP              400
/* Close: IDCANCEL */

/* ---- 154 Warning ----------------------------------------------------- */
#define IDC_WARN_TEXT             100
/* Cancel: IDCANCEL; Continue (default): IDOK */

/* ---- 156 Communication Error ----------------------------------------- */
#define IDC_COMM_TITLE            100
#define IDC_COMM_DETAIL           200
#define IDC_COMM_HELP             400
/* OK (default): IDOK */

/* ---- Bitmaps --------------------------------------------------------- */
/* Status LCD page parts, 16 colours. */
#define IDB_LCD_BACKGROUND        110   /* 183 x 105 */
#define IDB_LCD_BATTERY           111   /*  50 x 48: three 50 x 16 gauge steps */
#define IDB_LCD_MARKS             112   /* 105 x 74: focus and exposure marks */
#define IDB_LCD_ICONS             113   /*  78 x 105: flash, quality, timer, card */
#define IDB_LCD_DIGIT_MARKS       114   /*  30 x 33: fraction, point, thousands */
#define IDB_LCD_DIGITS            115   /* 266 x 33: 14 glyphs of 19 x 33 */
/* Camera tree and picture list images, 16 x 16, 16 colours. */
#define IDB_LIST_BASE             116   /* first image of the selected list */
#define IDB_TREE_CAMERA           117
#define IDB_TREE_CAMERA_SEL       118
#define IDB_TREE_CAMERA_MEMORY    119
#define IDB_TREE_CAMERA_MEMORY_SEL 120
#define IDB_TREE_MEMORY_CARD      121
#define IDB_TREE_MEMORY_CARD_SEL  122
#define IDB_TREE_ALBUM            123
#define IDB_TREE_ALBUM_SEL        124
#define IDB_TREE_PICTURE          125
#define IDB_TREE_PICTURE_SEL      126
#define IDB_TREE_FIRST            117
#define IDB_TREE_LAST             126

/* Image-button bitmaps are named resources: the button's caption followed
   by U (up), D (down), F (focused) or X (disabled), e.g. "CAMERAU". */
#define IMAGE_BUTTON_CAMERA       "CAMERA"
#define IMAGE_BUTTON_DISK         "DISK"
#define IMAGE_BUTTON_TAKEP        "TAKEP"
#define IMAGE_BUTTON_ROTATE       "ROTATE"
#define IMAGE_BUTTON_ENHANCE      "ENHANCE"
#define IMAGE_BUTTON_TRANSM       "TRANSM"
#define IMAGE_BUTTON_TRANSS       "TRANSS"
#define IMAGE_BUTTON_HELP         "HELP"
#define IMAGE_BUTTON_PREF         "PREF"
#define IMAGE_BUTTON_CMFUNC       "CMFUNC"
#define IMAGE_BUTTON_CLOSE        "CLOSE"

/* The logo: a whole BMP file (340 x 255, 24 bits) as resource 127 of
   resource type 256. */
#define RT_HESTRUM_LOGO           256
#define IDR_LOGO                  127

/* Window icon: 32 x 32 and 16 x 16, 16 colours. */
#define IDI_MAIN                  128

/* ---- String table ---------------------------------------------------- */
#define IDS_ABOUT_MENU                101
#define IDS_GETTING_PICTURE           104
#define IDS_LABEL_FONT_FACE           57700
#define IDS_LABEL_FONT_SPEC           57701
#define IDS_PICTURE_FMT               57702
#define IDS_SELECTED_FMT              57703
#define IDS_ZPT_FILTER                57704
#define IDS_TRANSFER_PICTURE          57705
#define IDS_TRANSFER_PICTURES         57706
#define IDS_STATUS_CHOOSE             57707
#define IDS_STATUS_PICTURE_HINT       57708
#define IDS_STATUS_ROTATING           57709
#define IDS_STATUS_ROTATED            57710
#define IDS_STATUS_ROTATED_MANY       57711
#define IDS_STATUS_ROTATED_OLDER      57712
#define IDS_STATUS_ENHANCING          57713
#define IDS_STATUS_ENHANCED           57714
#define IDS_STATUS_TRANSFER_ONE       57715
#define IDS_STATUS_TRANSFER_MANY      57716
#define IDS_STATUS_TRANSFER_CANCELED  57717
#define IDS_CONFIRMING_TRANSFER       57740
#define IDS_COUNT_FMT                 57741
#define IDS_COUNTER_FMT               57742
#define IDS_PROGRESS_GETTING          57743
#define IDS_PROGRESS_PROCESSING       57744
#define IDS_PROGRESS_TRANSFERRING     57745
#define IDS_STATUS_GET_ANOTHER        57746
#define IDS_PROGRESS_ERASING          57747
#define IDS_PREVIEW_HINT_ACTUAL       57748
#define IDS_PREVIEW_HINT_SCROLL       57749
#define IDS_PREVIEW_HINT_FIT          57750
#define IDS_CAPTION_PRODUCT           57800
#define IDS_CAPTION_ERASE             57801
#define IDS_CAPTION_CONNECTION_ERROR  57802
#define IDS_CAPTION_COMM_ERROR        57803
#define IDS_CAPTION_PROCESSING_ERROR  57804
#define IDS_CAPTION_MEMORY_FULL       57805
#define IDS_CAPTION_CAMERA_MEMORY_FULL 57806
#define IDS_CAPTION_ALBUM_FULL        57807
#define IDS_CAPTION_ALBUM_NAME        57808
#define IDS_CAPTION_ERASING_ERROR     57809
#define IDS_CAPTION_CONFIRMATION      57810
#define IDS_CAPTION_OUT_OF_RANGE      57811
#define IDS_CAPTION_DATE_SETTING      57812
#define IDS_CAPTION_UNREADABLE_FILE   57813
#define IDS_TAMBER_CAMERA             57816
#define IDS_CAMERA_MEMORY             57817
#define IDS_MEMORY_CARD               57818
#define IDS_PICTURE                   57819
#define IDS_PORT_AUTO                 57820   /* port n: 57820 + n */
#define IDS_PORT_COM1                 57821
#define IDS_PORT_COM2                 57822
#define IDS_PORT_COM3                 57823
#define IDS_PORT_COM4                 57824
#define IDS_AUTO                      57825
#define IDS_ON                        57826
#define IDS_OFF                       57827
#define IDS_YES                       57828
#define IDS_NO                        57829
#define IDS_QUALITY_NONE              57830   /* quality q: 57830 + q */
#define IDS_QUALITY_BEST              57831
#define IDS_QUALITY_BETTER            57832
#define IDS_QUALITY_GOOD              57833
#define IDS_HIGH                      57834
#define IDS_STANDARD                  57835
#define IDS_AM                        57836
#define IDS_PM                        57837
#define IDS_NO_ALBUM                  57838
#define IDS_NONE                      57839
#define IDS_MSG_UNREADABLE_FILE       57900
#define IDS_MSG_NO_SUCH_PICTURE       57901
#define IDS_MSG_NO_MEMORY_GET         57902
#define IDS_MSG_NO_MEMORY_TAKE        57903
#define IDS_MSG_TOO_MANY_ALBUMS       57904
#define IDS_MSG_INSUFFICIENT_MEMORY   57905
#define IDS_MSG_CAMERA_NOT_CONNECTED  57906
#define IDS_MSG_NO_PICTURES           57907
#define IDS_MSG_NO_MEMORY_CARD        57908
#define IDS_MSG_WB_OUT_OF_RANGE       57909
#define IDS_MSG_ALBUM_NAME            57910
#define IDS_MSG_PROCESSING            57911
#define IDS_MSG_UNEXPECTED            57912
#define IDS_MSG_ILLEGAL_DATE          57913
#define IDS_MSG_PHOSPHOR_OUT_OF_RANGE 57915
#define IDS_MSG_GAMMA_OUT_OF_RANGE    57916
#define IDS_MSG_WHITE_TEMP_OUT_OF_RANGE 57917
#define IDS_ASK_ERASE_ONE             57940
#define IDS_ASK_ERASE_MANY            57941
#define IDS_MSG_DO_NOT_EJECT          57942

/* Standard texts of the framework layer (61440 and above). */
#define IDS_FW_FIRST                  61440
#define IDS_FW_OUT_OF_MEMORY          61440
#define IDS_FW_RESOURCE_FAILED        61441
#define IDS_FW_FILE_NOT_FOUND         61442
#define IDS_FW_FILE_ACCESS            61443
#define IDS_FW_HELP_NOT_FOUND         61444
#define IDS_FW_ENTER_INTEGER          61445
#define IDS_FW_ENTER_NUMBER           61446
#define IDS_FW_ENTER_INTEGER_RANGE    61447
#define IDS_FW_ENTER_NUMBER_RANGE     61448
#define IDS_FW_TEXT_TOO_LONG          61449
#define IDS_FW_INTERNAL_ERROR         61450
#define IDS_FW_UNIT_PIXELS            61888

#endif /* HESTRUM_RESOURCE_IDS_H */
