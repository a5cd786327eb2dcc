# SPDX-License-Identifier: GPL-3.0-or-later
# Starting at login through the autostart folder, in a temporary XDG_CONFIG_HOME. Included from
# tests/platform.
if(ZORVIK_PLATFORM STREQUAL "linux")
    zorvik_add_test(tst_XdgAutostart SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_XdgAutostart.cpp LIBS zorvik_platform)
endif()
