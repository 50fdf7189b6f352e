# The web build (emscripten; scripts/web.sh configures it). Included twice: by the top level
# before any target (BUSGAME_WEB_STAGE "flags"), and by app/ for the executables ("targets").
if(BUSGAME_WEB_STAGE STREQUAL "flags")
    # One wasm file: the window is linked in, not opened as a module.
    set(BUSGAME_WINDOW_MODULE OFF CACHE BOOL "" FORCE)
    # The game throws and catches (missing references, bad files): emscripten's default is to
    # abort on the first throw. WebAssembly's own exceptions cost nothing until one is thrown,
    # where emscripten's JavaScript ones route every call that may throw through JavaScript.
    add_compile_options(-fwasm-exceptions)
    add_link_options(-fwasm-exceptions -sALLOW_MEMORY_GROWTH=1)
    return()
endif()

set(web ${PROJECT_SOURCE_DIR}/web)
set(font /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf)
if(NOT EXISTS ${font})
    message(FATAL_ERROR "the UI's font ${font} is missing: install fonts-dejavu-core")
endif()
# The font cut down to the characters the UI loads (platform/render/ui_layer.cpp), without the
# hinting its rasteriser never reads: 21 KB, not 700.
find_program(SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
execute_process(COMMAND ${SYSTEM_PYTHON} -c "import fontTools.subset" RESULT_VARIABLE no_fonttools
                OUTPUT_QUIET ERROR_QUIET)
if(no_fonttools)
    message(FATAL_ERROR "cutting the font down needs python3-fonttools")
endif()
set(small_font ${CMAKE_BINARY_DIR}/font/DejaVuSans-Bold.ttf)
add_custom_command(OUTPUT ${small_font}
    COMMAND ${SYSTEM_PYTHON} -m fontTools.subset ${font} --unicodes=U+0020-00FF,U+2010-2027,U+20AC,U+2190-2193
            --no-hinting --output-file=${small_font}
    DEPENDS ${font} VERBATIM)
# The assets as the page loads them (web/stage_assets.sh: the clips smaller).
file(GLOB_RECURSE asset_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/assets/*)
set(staged ${CMAKE_BINARY_DIR}/assets)
add_custom_command(OUTPUT ${staged}/.staged
    COMMAND bash ${web}/stage_assets.sh ${PROJECT_SOURCE_DIR}/assets ${staged}
    COMMAND ${CMAKE_COMMAND} -E touch ${staged}/.staged
    DEPENDS ${asset_files} ${web}/stage_assets.sh VERBATIM)
add_custom_target(web_files DEPENDS ${small_font} ${staged}/.staged)
add_dependencies(busgame web_files)

# The page: WebGL2, the assets and the font preloaded into the file system at the paths the
# desktop reads them from, the saves in IndexedDB (web/shell.html mounts them).
target_link_options(busgame PRIVATE
    -sENVIRONMENT=web -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -lidbfs.js
    # WebGL 2 is all the renderer uses; asking the browser for each extension costs a tenth of a second.
    -sGL_SUPPORT_AUTOMATIC_ENABLE_EXTENSIONS=0
    "SHELL:--preload-file ${staged}@/assets" "SHELL:--exclude-file ${staged}/.staged"
    "SHELL:--preload-file ${small_font}@${font}"
    "SHELL:--shell-file ${web}/shell.html" -sMINIFY_HTML=0
    "-sEXPORTED_FUNCTIONS=[\"_main\",\"_busgame_ui\"]"
    "-sEXPORTED_RUNTIME_METHODS=[\"ccall\",\"UTF8ToString\"]")
# SDL's audio resumes the browser's audio context on a touch through these. LINK_FLAGS goes to the
# command line as written, so the shell's quotes keep the dollars.
set_target_properties(busgame PROPERTIES SUFFIX ".html" LINK_DEPENDS "${web}/shell.html;${small_font};${staged}/.staged"
    LINK_FLAGS "'-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=[\"$autoResumeAudioContext\",\"$dynCall\"]'")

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
target_link_libraries(busgame_node PRIVATE app_pictures game platform CLI11::CLI11 nlohmann_json::nlohmann_json)
target_link_options(busgame_node PRIVATE -sENVIRONMENT=node -sNODERAWFS=1 -sEXIT_RUNTIME=1)
busgame_warnings(busgame_node)
