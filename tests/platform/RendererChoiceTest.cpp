// Which renderer a window gets: SDL's software renderer where the GL could only draw on the CPU.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/render/Renderer.h"
#include "platform/store/Files.h"
#include "support/TempDir.h"

namespace {

using Platform::Renderer;

// The near misses matter most: the AMD string carries "LLVM 15.0.6" just as llvmpipe's does, yet
// it is a GPU, so a match on LLVM alone would send that machine to the software renderer. An empty
// name counts as no CPU rasteriser.
TEST(RendererChoiceTest, GlThatDrawsOnTheCpuIsToldByItsName) {
    const struct {
        const char* name;
        bool cpu;
    } cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Software Rasterizer", true},
        {"SWR (LLVM 12.0.0, 256 bits)", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false},
        {"NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(Renderer::CpuRasteriser(c.name), c.cpu) << c.name;
}

#ifdef __linux__
TEST(RendererChoiceTest, AMachineWithoutAGpuDeviceNodeHasNoGpu) {
    const struct {
        std::vector<std::string> nodes;
        bool noGpu;
    } cases[] = {
        {{}, true},
        {{"dri/"}, true},
        {{"dri/card0"}, true},  // a display controller alone draws nothing
        {{"dri/card0", "dri/renderD128"}, false},
        {{"nvidia0", "nvidiactl"}, false},
        {{"null", "zero"}, true},
    };
    // Each case gets a fresh directory as its device directory, so nodes of one case cannot leak
    // into the next; a trailing slash in a name asks for an empty directory instead of a file.
    for (const auto& c : cases) {
        Testing::TempDir dev;
        std::string listed;
        for (const std::string& node : c.nodes) {
            listed += node + " ";
            if (node.ends_with("/"))
                ASSERT_TRUE(Platform::Files::MakeDirectories(dev.path() / node));
            else {
                ASSERT_TRUE(Platform::Files::MakeDirectories((dev.path() / node).parent_path()));
                // An ordinary empty file serves as the node, so the answer has to come from names
                // and places, not from the file being a real device.
                ASSERT_TRUE(Platform::Files::WriteAtomic(dev.path() / node, ""));
            }
        }
        EXPECT_EQ(Renderer::NoGpuDevice(dev.path()), c.noGpu) << "nodes: " << listed;
    }
}
#endif

}  // namespace
