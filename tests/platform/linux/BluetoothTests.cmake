# SPDX-License-Identifier: GPL-3.0-or-later
# The BlueZ headphone backend against python3-dbusmock's bluez5 template on a private system bus.
# Included from tests/platform.
if(ZORVIK_PLATFORM STREQUAL "linux")
    zorvik_add_test(tst_BluezHeadphoneBackend SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_BluezHeadphoneBackend.cpp
                    LIBS zorvik_platform Qt6::DBus)
    set_tests_properties(tst_BluezHeadphoneBackend PROPERTIES TIMEOUT 180)
endif()
