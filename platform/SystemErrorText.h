#pragma once
// What a system error (an errno value) means, in the program's language,
// with its symbolic name for searching and for support: "权限不足（EACCES）".
// Every message that passes a system error on to the user takes its words
// from here, so none shows the C library's English text.
#include <string>

namespace zembra {

// UTF-8. An error the table does not know is named by its number.
std::string SystemErrorText(int error);

}  // namespace zembra
