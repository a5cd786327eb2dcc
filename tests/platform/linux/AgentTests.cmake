# SPDX-License-Identifier: GPL-3.0-or-later
# The agent lifecycle notifier against python3-dbusmock's notification daemon on a private session
# bus. Included from tests/platform.
if(ZORVIK_PLATFORM STREQUAL "linux")
    zorvik_add_test(tst_FreedesktopLifecycleNotifier
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_FreedesktopLifecycleNotifier.cpp
        LIBS zorvik_platform Qt6::DBus)
    set_tests_properties(tst_FreedesktopLifecycleNotifier PROPERTIES TIMEOUT 120)
endif()
