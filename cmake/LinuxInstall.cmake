# What `cmake --install` puts where for the Linux program (tools/package-deb.sh builds the Debian
# package from it): everything private in lib/hezhang-auto-assistant, laid out as the launcher
# expects it beside itself (data/ with the assets, platform-tools/ with the delivered adb).
# The launcher finds the engine there through its $ORIGIN run path.
set(HEZHANG_INSTALL_DIR lib/hezhang-auto-assistant)

install(TARGETS hezhang_auto_assistant RUNTIME DESTINATION ${HEZHANG_INSTALL_DIR})
install(TARGETS hezhang_engine LIBRARY DESTINATION ${HEZHANG_INSTALL_DIR})
install(TARGETS app LIBRARY DESTINATION ${HEZHANG_INSTALL_DIR}/data)
install(FILES ${PROJECT_SOURCE_DIR}/assets/images/hezhang_auto_assistant_logo.png
              ${PROJECT_SOURCE_DIR}/assets/images/hezhang_auto_assistant_logo@2x.png
        DESTINATION ${HEZHANG_INSTALL_DIR}/data/assets/images)
# The copy the digest table was generated from, byte for byte: installed as a file, so that
# `cmake --install --strip` leaves it alone.
install(FILES ${HEZHANG_BIN_DIR}/platform-tools/adb
        DESTINATION ${HEZHANG_INSTALL_DIR}/platform-tools
        PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                    WORLD_READ WORLD_EXECUTE)
