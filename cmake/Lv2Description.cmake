# After the framework's helper has written the LV2 description (and, when the
# bundles are installed, after the copy into the plug-in folder), mend the
# menu entries in every copy of it; see Lv2ScalePoints.cmake.
set(vellotap_lv2_descriptions "$<TARGET_FILE_DIR:Vellotap_LV2>/dsp.ttl")

get_target_property(vellotap_lv2_copy_dir Vellotap_LV2 JUCE_PLUGIN_COPY_DIR)
if(VELLOTAP_INSTALL_PLUGINS AND vellotap_lv2_copy_dir)
    list(APPEND vellotap_lv2_descriptions "${vellotap_lv2_copy_dir}/${VELLOTAP_PRODUCT_NAME}.lv2/dsp.ttl")
endif()

add_custom_command(TARGET Vellotap_LV2 POST_BUILD
    COMMAND "${CMAKE_COMMAND}" "-DTTL_FILES=${vellotap_lv2_descriptions}"
        -P "${CMAKE_CURRENT_LIST_DIR}/Lv2ScalePoints.cmake"
    VERBATIM)
