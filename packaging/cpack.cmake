# cpack -G DEB in the build folder makes velmoran_<version>_<arch>.deb. Its
# dependencies are found by dpkg-shlibdeps from the libraries the programs link.
set(CPACK_PACKAGE_NAME velmoran)
set(CPACK_PACKAGE_VENDOR "Trevik")
set(CPACK_PACKAGE_CONTACT "Trevik <support@trevik.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Configurator for the Velmoran protocol gateways")
set(CPACK_PACKAGE_DESCRIPTION "Creates gateway projects, sets the network and protocol parameters, \
defines the MQTT broker's users, topics and bridges, compiles the device image and updates the device \
over Ethernet. velmoran-cli does the same from scripts.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "http://www.trevik.example")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, bash-completion")
include(CPack)
