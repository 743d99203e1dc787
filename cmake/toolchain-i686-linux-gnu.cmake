# Linux 32-bit (i686) cross build with Debian's cross compiler (g++-i686-linux-gnu) and the i386
# libraries of multiarch (libgtest-dev:i386): the plug-in and its tests where size_t, long and
# pointers are 32 bits wide, as in the 32-bit DLL. The programs run where the kernel runs i386
# programs, natively or through qemu-i386 (scripts/setup-i386 sets that up).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
# pkg-config, which find modules ask first (FindOpenSSL), would name the native x86_64 libraries.
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/i386-linux-gnu/pkgconfig:/usr/share/pkgconfig")
