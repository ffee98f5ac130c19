# Builds the i386 deliverables (console-launcher32, gui-launcher32) with the host
# compiler in 32-bit mode against Debian's i386 multiarch libraries:
#   cmake -S . -B build-i386 -DCMAKE_TOOLCHAIN_FILE=programs/toolchain-i386.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
# 64-bit file offsets and inode numbers: without them directory reading and file
# status fail with EOVERFLOW on today's file systems.
set(CMAKE_C_FLAGS_INIT "-m32 -D_FILE_OFFSET_BITS=64")
set(CMAKE_CXX_FLAGS_INIT "-m32 -D_FILE_OFFSET_BITS=64")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-m32")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-m32")
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
set(FIND_LIBRARY_USE_LIB64_PATHS OFF)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)

set(LAUNCHER_BUILD_JDK "/usr/lib/jvm/java-17-openjdk-i386" CACHE PATH "JDK providing jni.h")
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/i386-linux-gnu/pkgconfig:/usr/share/pkgconfig")
# These machines run i386 programs under user-mode emulation.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-i386 -L /)
