/* Ids of the framework tests' own dialog templates and bitmaps. */
#define IDD_T_MODAL      1000
#define IDC_T_EDIT       1001
#define IDC_T_BUTTON     1002
#define IDD_T_MODELESS   1100
#define IDC_T_FIRST      1101
#define IDC_T_SECOND     1102
#define IDD_T_COMBO      1200
#define IDC_T_COMBO      1201
#define IDC_T_LIST       1202
#define IDD_T_BITMAPS    1300
#define IDC_T_IMAGE      1301
#define IDC_T_NOIMAGE    1302
