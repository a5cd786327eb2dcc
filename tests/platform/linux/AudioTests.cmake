# SPDX-License-Identifier: GPL-3.0-or-later
# The output mute backend against a real PulseAudio server that the test starts with two null sinks
# on a private socket. Included from tests/platform.
if(ZORVIK_PLATFORM STREQUAL "linux")
    zorvik_add_test(tst_PulseAudioOutputMuteBackend
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_PulseAudioOutputMuteBackend.cpp LIBS zorvik_platform)
    set_tests_properties(tst_PulseAudioOutputMuteBackend PROPERTIES TIMEOUT 120)
endif()
