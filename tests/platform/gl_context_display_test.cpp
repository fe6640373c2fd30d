// Proves the display path that the window shell builds on: a GL context through
// GLFW on the test display, with GLEW's entry points loaded into it.
#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

TEST(DisplayPath, GlfwContextAndGlewInit) {
    ASSERT_EQ(glfwInit(), GLFW_TRUE) << "no X display reachable";
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    GLFWwindow* window = glfwCreateWindow(64, 64, "", nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    glfwMakeContextCurrent(window);

    glewExperimental = GL_TRUE;
    ASSERT_EQ(glewInit(), static_cast<GLenum>(GLEW_OK));
    EXPECT_NE(glGetString(GL_VERSION), nullptr);
    // Shader programs are among the entry points that GLEW must have found.
    EXPECT_NE(glCreateProgram, nullptr);

    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    unsigned char pixel[4] = {};
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[1], 255);

    glfwDestroyWindow(window);
    glfwTerminate();
}
