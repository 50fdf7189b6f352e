/*
 * Checks when edges are smoothed, given a mode and the text a GPU describes itself with. In auto
 * the text decides; on and off win over it, so on holds even for a software renderer and off even
 * for a GPU that auto accepts.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/window/play.h"

namespace {

// Auto anti-aliases a GPU that names itself, never a software renderer or one that hides its name.
TEST(Antialiasing, AutoOnlyOnAHardwareGpuThatSaysSo) {
    struct Case {
        const char *mode, *gl;
        bool wanted;
    };
    // The first row and the last hardware row begin with the same OpenGL ES versions, so the
    // answer has to come from the renderer's name further along.
    const Case cases[] = {
        {"auto", "OpenGL ES 3.0: OpenGL ES 3.2 Mesa 22.3.6 on llvmpipe (LLVM 15.0.6, 256 bits)", false},
        {"auto", "OpenGL 3.3 core: 3.3 (Core Profile) Mesa 22.3.6 on softpipe", false},
        {"auto",
         "ANGLE (Google, Vulkan 1.3.0 (SwiftShader Device (Subzero) (0x0000C0DE)), SwiftShader driver)",
         false},
        {"auto", "ANGLE (Microsoft, Microsoft Basic Render Driver Direct3D11 vs_5_0 ps_5_0, D3D11)", false},
        {"auto", "", false}, // a browser that will not say
        {"auto", "Mali-G78", true},
        {"auto", "Adreno (TM) 650", true},
        {"auto", "OpenGL ES 3.0: OpenGL ES 3.2 NVIDIA 535.54 on NVIDIA GeForce RTX 3060/PCIe/SSE2", true},
        {"on", "ANGLE (Google, Vulkan 1.3.0 (SwiftShader Device (Subzero)), SwiftShader driver)", true},
        {"on", "", true},
        {"off", "Mali-G78", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(engine::antialiasing_wanted(c.mode, c.gl), c.wanted) << c.mode << " on \"" << c.gl << "\"";
}

} // namespace
