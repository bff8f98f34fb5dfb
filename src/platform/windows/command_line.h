// The command line of a Windows program, as the system hands it over whole.
#ifndef KELVRN_PLATFORM_WINDOWS_COMMAND_LINE_H_
#define KELVRN_PLATFORM_WINDOWS_COMMAND_LINE_H_

#include <string_view>

namespace kelvrn::platform {

// The text that follows the program's name on a command line, where the C
// runtime ends the name: a name that begins with a double quote runs to the
// next double quote, which closes it (or to the end of the line); any other
// name runs to the first blank or tab (an empty name when the line begins
// with one). What follows is kept as it stands, the blanks or the tab that
// separate it from the name included: `kelvrn.exe C:\GT ` gives " C:\GT ",
// and `kelvrn.exe<TAB>C:\GT` gives "<TAB>C:\GT", as DOS gives a program its
// command tail, although the C runtime takes that tab for a separator.
std::wstring_view TextAfterProgramName(std::wstring_view command_line);

}  // namespace kelvrn::platform

#endif  // KELVRN_PLATFORM_WINDOWS_COMMAND_LINE_H_
