// The exact bytes of the screen report and the failure screen, in code page
// 437. A label ends where its closing quote stands: trailing blanks belong
// to it.
#ifndef KELVRN_RUN_SCREEN_TEXTS_H_
#define KELVRN_RUN_SCREEN_TEXTS_H_

namespace kelvrn {

// The banner: D6, 60 x C4, B7 / BA ... BA / D3, 60 x C4, BD.
inline constexpr char kBannerTop[] =
    "\xD6\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xB7";
inline constexpr char kBannerMiddle[] =
    "\xBA KELVARN? v4.0A - by Orval Quintersmith - Tarnwick Dale BBS \xBA";
inline constexpr char kBannerBottom[] =
    "\xD3\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBD";

inline constexpr char kHomePathLabel[] = " The GTPATH is ................ : ";
inline constexpr char kCallerLabel[] = " The Caller online is ......... : ";
inline constexpr char kLanPathLabel[] = " The LANPATH is ............... : ";
inline constexpr char kRecordNumberLabel[] = " The Caller's RECORD NUMBER is  :";
inline constexpr char kPreviousCallerLabel[] = " The Previous caller online was : ";
inline constexpr char kOutputLabel[] = " Output is to ................. : ";
inline constexpr char kHomePathVariable[] = "GTPATH";

inline constexpr char kFailureHeading[] = "*** AN ERROR OCCURRED in KELVRN.EXE v4.0 ***";
inline constexpr char kNoHomePathLine1[] = "   The GTPATH could NOT be found!";
inline constexpr char kNoHomePathLine2[] =
    "   It is not SET in the Environment and it wasn't specified on the command line.";
inline constexpr char kErrorOpening[] = "   Error opening ";
inline constexpr char kCallerFileShown[] = "\\GTUSER.BBS";
inline constexpr char kConfigurationShown[] = "\\GT.CNF";
inline constexpr char kUserControlFileShown[] = "\\_USER.CTL";
inline constexpr char kHandOffFileShown[] = "\\KELVRN.DAT";
inline constexpr char kFailureClosing[] = "   Please refer to the documentation for help!";
inline constexpr char kNobody[] = "Mr. Nobody...";

}  // namespace kelvrn

#endif  // KELVRN_RUN_SCREEN_TEXTS_H_
