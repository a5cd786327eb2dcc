# SPDX-License-Identifier: GPL-3.0-or-later
# Screenshot clean-up on Linux: the freedesktop trash in a temporary XDG_DATA_HOME and folders
# remembered by path, device and inode. Included from tests/platform.
if(ZORVIK_PLATFORM STREQUAL "linux")
    zorvik_add_test(tst_TrashScreenshotRecycler SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_TrashScreenshotRecycler.cpp LIBS zorvik_platform)
    zorvik_add_test(tst_LinuxScreenshotFolderBookmarks SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_LinuxScreenshotFolderBookmarks.cpp LIBS zorvik_platform)
endif()
