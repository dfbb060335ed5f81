#pragma once
// Text from outside (a file name, a data-file line, a parameter) made safe to
// print: every control byte (below 32, and 127) is written in caret form, "^"
// and the character 64 above it (ESC as "^[", NUL as "^@", DEL as "^?"), so
// it can neither move the cursor nor send the terminal a command. The form is
// the same whether or not the output is a terminal.

#include <string>
#include <string_view>

std::string VisibleText(std::string_view text);
