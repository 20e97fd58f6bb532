// `--status [--dir DIR]`: how the server serving DIR stands, for a person and for a
// script, as pg_isready answers: the report on standard output and the exit code 0 when
// all is well, 1 when it serves but the encoder or the database is failing, 2 when no
// server answers (not running, or its status view is off: [SysOption] StatusPort).
#pragma once

#include <string>

int ShowStatus(const std::string& dir);
