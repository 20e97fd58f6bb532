// Keeps the password of an ODBC connection string out of every text a person may see.
#pragma once

#include <string>

// `text` with the value of each PWD= or Password= key (any case, braced or not) replaced
// by "***", and every other place where one of those values of three or more characters
// appears in it; `connection` is the connection string the passwords are taken from.
std::string MaskPasswords(const std::string& text, const std::string& connection);
