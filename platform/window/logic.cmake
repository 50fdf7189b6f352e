# The window's plain C++ (UI layout and hit testing, the key map, the camera choice and draw
# lists, scripts, frame statistics): no SDL, GL or ImGui, so it is built whatever BUSGAME_WINDOW
# says and the window tests link it headless. The same files are part of `platform_window`.
set(root ${PROJECT_SOURCE_DIR}/platform)
add_library(platform_window_logic STATIC
    ${root}/render/draw_list.cpp ${root}/render/gltf.cpp ${root}/render/meshes.cpp ${root}/render/model_library.cpp ${root}/render/textures.cpp ${root}/render/ui_layout.cpp
    ${root}/render/view.cpp ${root}/window/frame_stats.cpp ${root}/window/key_map.cpp
    ${root}/window/script.cpp)
# Uses the engine's headers; whoever links it links the engine too.
target_include_directories(platform_window_logic PUBLIC ${PROJECT_SOURCE_DIR})
busgame_warnings(platform_window_logic)
