# SPDX-License-Identifier: GPL-3.0-or-later
# The privacy lock and the session observer against python3-dbusmock services on private
# dbus-daemons (one standing in for the system bus). Included from tests/platform.
if(ZORVIK_PLATFORM STREQUAL "linux")
    foreach(test tst_LogindPrivacyScreenBackend tst_LinuxSessionObserver)
        zorvik_add_test(${test} SOURCES ${CMAKE_CURRENT_LIST_DIR}/${test}.cpp LIBS zorvik_platform Qt6::DBus)
        target_compile_definitions(${test} PRIVATE ZORVIK_TEST_MOCKS_DIR="${PROJECT_SOURCE_DIR}/tests/mocks")
        set_tests_properties(${test} PROPERTIES TIMEOUT 120)
    endforeach()
endif()
