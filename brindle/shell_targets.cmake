# The program's helpers that need no GUI of the main program: the crash
# hook, the update package format and the update service, the update
# installer (Installer/setup) and the crash reporter (CrashReport). The
# reporter and the installer are placed where the program looks for them:
# beside the brindle executable (BRINDLE_PROGRAM_DIR).
find_package(OpenSSL REQUIRED)
find_package(LibArchive REQUIRED)

set(BRINDLE_PROGRAM_DIR ${CMAKE_CURRENT_BINARY_DIR})

# The crash hook (no Qt; the signal handler is async-signal-safe).
add_library(brindle_crash ${BRINDLE_LIBRARY_TYPE} shell/crash_handler.cc)

# The update package format (no Qt): manifest, signature, streaming check.
add_library(brindle_update_package ${BRINDLE_LIBRARY_TYPE} shell/update_package.cc)
target_link_libraries(brindle_update_package PUBLIC brindle_base OpenSSL::Crypto)

# The self-updater over the data layer's transport.
add_library(brindle_update ${BRINDLE_LIBRARY_TYPE} shell/update_service.cc)
target_link_libraries(brindle_update PUBLIC brindle_update_package brindle_core)

# Installer/setup.
add_library(brindle_installer ${BRINDLE_LIBRARY_TYPE} installer/installer.cc)
target_link_libraries(brindle_installer PUBLIC brindle_update_package LibArchive::LibArchive)
add_executable(brindle_setup installer/setup_main.cc)
target_link_libraries(brindle_setup PRIVATE brindle_installer)
set_target_properties(brindle_setup PROPERTIES
  OUTPUT_NAME setup
  RUNTIME_OUTPUT_DIRECTORY ${BRINDLE_PROGRAM_DIR}/Installer)

# CrashReport.
add_library(brindle_crash_report_args ${BRINDLE_LIBRARY_TYPE} crash_report/crash_report_args.cc)
add_executable(CrashReport crash_report/crash_report_main.cc)
target_link_libraries(CrashReport PRIVATE brindle_crash_report_args Qt6::Widgets)
set_target_properties(CrashReport PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${BRINDLE_PROGRAM_DIR})
