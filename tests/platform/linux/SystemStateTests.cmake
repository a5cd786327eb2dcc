# SPDX-License-Identifier: GPL-3.0-or-later
# The desktop probe, desktop icons, appearance and power source against the real services: GSettings'
# keyfile store, xfconfd and python3-dbusmock services on private dbus-daemons; KDE Plasma's tool as
# a fake command executor. Included from tests/platform.
if(ZORVIK_PLATFORM STREQUAL "linux")
    foreach(test tst_LinuxDesktopProbe tst_GSettingsAppearanceBackend tst_ThemeVariantNames
                 tst_ThemeNameAppearanceBackend tst_PlasmaAppearanceBackend tst_BoundedCommandExecutor
                 tst_LinuxDesktopIconsBackend tst_UPowerLowPowerBackend tst_CrashRecovery)
        zorvik_add_test(${test} SOURCES ${CMAKE_CURRENT_LIST_DIR}/${test}.cpp LIBS zorvik_platform Qt6::DBus)
        target_compile_definitions(${test} PRIVATE
            ZORVIK_TEST_SCHEMAS="${CMAKE_CURRENT_LIST_DIR}/schemas"
            ZORVIK_TEST_MOCKS_DIR="${PROJECT_SOURCE_DIR}/tests/mocks")
        set_tests_properties(${test} PROPERTIES TIMEOUT 180)
    endforeach()
endif()

# Every file Zorvik reads or writes against a full disk (a tmpfs that fills up), a folder, a named
# pipe, no permission, a read-only folder, a link to nothing and garbage. Started as root: the test
# mounts its tmpfs in a mount namespace of its own and then runs as an ordinary user.
if(ZORVIK_PLATFORM STREQUAL "linux")
    zorvik_add_test(tst_FileFaults SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_FileFaults.cpp LIBS zorvik_platform zorvik_shell)
    set_tests_properties(tst_FileFaults PROPERTIES TIMEOUT 120)
endif()
