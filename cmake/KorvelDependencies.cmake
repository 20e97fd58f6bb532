# The packages the Korvel libraries link against, one find_package argument list per
# entry: read by this tree's CMakeLists.txt and by the installed package's
# KorvelDoorlockConfig.cmake, so that both always ask for the same ones. libsodium and
# (on Linux) cpp-httplib, found through pkg-config, are asked for beside this list in both
# places.
# The Windows edition takes ODBC and its windows from the system.
if(WIN32)
  set(KORVEL_DEPENDENCIES
    "Threads"
    "SQLite3"
    "EXPAT")
else()
  set(KORVEL_DEPENDENCIES
    "Threads"
    "SQLite3"
    "ODBC"
    "EXPAT"
    "nlohmann_json"
    "Qt6 COMPONENTS Widgets")
endif()
