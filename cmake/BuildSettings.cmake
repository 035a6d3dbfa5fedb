# Everything that identifies this build lives here and reaches the code through
# the generated BuildSettings.h; nothing below is repeated anywhere else.
#
# The defaults use the reserved ".example" domain so that no build ever talks to
# a real server by accident. Release builds set real addresses on the command line.

set(VELLOTAP_PRODUCT_NAME "VELLOTAP")
set(VELLOTAP_COMPANY_NAME "DORVAN AUDIO")
set(VELLOTAP_MANUFACTURER_CODE "Dvrn")
set(VELLOTAP_PLUGIN_CODE "Vltp")

set(VELLOTAP_MAKER_DOMAIN "dorvanaudio.example"
    CACHE STRING "The maker's domain; the plug-in identifier is derived from it")
set(VELLOTAP_ANNOUNCEMENT_SERVER_BASE_URL "https://announcements.dorvanaudio.example"
    CACHE STRING "Scheme and host of the announcement server, no trailing slash")
set(VELLOTAP_WEB_PAGE_URL "https://www.dorvanaudio.example"
    CACHE STRING "The maker's web page, opened from the editor's logo")
set(VELLOTAP_MAKER_EMAIL ""
    CACHE STRING "The maker's contact address (no mailto:), named in the LV2 description when given")

option(VELLOTAP_INSTALL_PLUGINS "Copy the VST3 and LV2 bundles into ~/.vst3 and ~/.lv2 after building" OFF)

# "dorvanaudio.example" + "VELLOTAP" -> "example.dorvanaudio.vellotap"
string(REPLACE "." ";" _vellotap_domain_parts "${VELLOTAP_MAKER_DOMAIN}")
list(REVERSE _vellotap_domain_parts)
list(JOIN _vellotap_domain_parts "." _vellotap_reversed_domain)
string(TOLOWER "${_vellotap_reversed_domain}.${VELLOTAP_PRODUCT_NAME}" VELLOTAP_PLUGIN_IDENTIFIER)
string(TOLOWER "https://${VELLOTAP_MAKER_DOMAIN}/plugins/${VELLOTAP_PRODUCT_NAME}" VELLOTAP_LV2_URI)

configure_file("${CMAKE_CURRENT_LIST_DIR}/BuildSettings.h.in"
               "${CMAKE_BINARY_DIR}/generated/BuildSettings.h" @ONLY)
