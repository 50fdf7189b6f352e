# The web build (emscripten; scripts/web.sh configures it). Included twice: by the top level
# before any target (BUSGAME_WEB_STAGE "flags"), and by app/ for the executables ("targets").
if(BUSGAME_WEB_STAGE STREQUAL "flags")
    # The game throws and catches (missing references, bad files): emscripten's default is to
    # abort on the first throw.
    add_compile_options(-fexceptions)
    add_link_options(-fexceptions -sALLOW_MEMORY_GROWTH=1)
    return()
endif()

set(web ${PROJECT_SOURCE_DIR}/web)
set(font /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf)
if(NOT EXISTS ${font})
    message(FATAL_ERROR "the UI's font ${font} is missing: install fonts-dejavu-core")
endif()

# The page: WebGL2, the assets and the font preloaded into the file system at the paths the
# desktop reads them from, the saves in IndexedDB (web/shell.html mounts them).
target_link_options(busgame PRIVATE
    -sENVIRONMENT=web -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -lidbfs.js
    "SHELL:--preload-file ${PROJECT_SOURCE_DIR}/assets@/assets"
    "SHELL:--preload-file ${font}@${font}"
    "SHELL:--shell-file ${web}/shell.html" -sMINIFY_HTML=0
    # SDL's audio resumes the browser's audio context on a touch through these.
    "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=[\"$autoResumeAudioContext\",\"$dynCall\"]"
    "-sEXPORTED_FUNCTIONS=[\"_main\",\"_busgame_buttons\"]"
    "-sEXPORTED_RUNTIME_METHODS=[\"ccall\",\"UTF8ToString\"]")
set_target_properties(busgame PROPERTIES SUFFIX ".html"
                      LINK_DEPENDS "${web}/shell.html")

# build-web/site/: what a web server serves.
set(site ${CMAKE_BINARY_DIR}/site)
add_custom_command(TARGET busgame POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory ${site}
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE_DIR:busgame>/busgame.html ${site}/index.html
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE_DIR:busgame>/busgame.js
            $<TARGET_FILE_DIR:busgame>/busgame.wasm $<TARGET_FILE_DIR:busgame>/busgame.data ${site}/
    VERBATIM)

# The headless game under node, on the machine's real files: autoplay, validate, prefs. It shares
# every object with the page but the window's.
add_executable(busgame_node ${APP_SOURCES})
target_link_libraries(busgame_node PRIVATE game platform CLI11::CLI11 nlohmann_json::nlohmann_json)
target_link_options(busgame_node PRIVATE -sENVIRONMENT=node -sNODERAWFS=1 -sEXIT_RUNTIME=1)
busgame_warnings(busgame_node)
