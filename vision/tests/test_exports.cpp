// The shared library's boundary: every plain function is found undecorated, internal helpers are not exported.
#include <gtest/gtest.h>

#include <dlfcn.h>

TEST(Exports, EveryPlainFunctionIsFoundUndecorated)
{
    // RTLD_NOW resolves every undefined symbol at load time, so a library with a missing
    // dependency fails here and dlerror explains why, instead of failing at a later call.
    // RTLD_LOCAL keeps the library's symbols out of the global scope, so dlsym finds them only
    // through this handle.
    void* library = dlopen(LUMIVEX_LIBRARY_FILE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    // Plain functions are looked up by their bare names, which only works for symbols with C
    // linkage. Class entries use Itanium-mangled names, where a _ZTV prefix names a vtable, so
    // renaming a class or changing a member's parameters means updating the exact mangled string
    // here.
    const char* names[] = {
        "create_image", "create_gray_image", "decompose3", "abs_diff_image", "sub_image", "extract_image",
        "mean_image", "scale_image", "emphasize", "reduce_domain", "threshold", "area_center", "connection",
        "select_shape", "select_shape1", "opening_circle", "closing_circle", "closing_circle1", "fill_up",
        "erosion_pix", "dilation_pix", "rectangle2binregion", "ellipse2binregion", "affine_trans_region",
        "angle_ll", "cross_ll", "angle_lx", "distance_pp", "distance_pl", "projection_pl", "mirror_pl",
        "hom_mat2d_identity", "hom_mat2d_scale", "hom_mat2d_rotate", "hom_mat2d_translate", "vector_angle_to_rigid",
        "camera_par_est", "affine_trans_point_2d", "find_shape_mode", "gen_circle", "radial_trans", "radial_trans_T",
        "paral_trans", "paral_trans_T", "trap_trans", "trap_trans_T", "auto_par_est", "coordinate_correct",
        "CrdRadialDistCrt2", "ImageRadialDist", "gen_measure_rectangle2", "gen_measure_rectangle3", "measure",
        "measure1", "measure_pos", "fit_circle", "smallest_circle", "linear_fit_ransac", "circle_fit_ransac",
        "intensity", "minAreaRect", "circle_center_extrt", "create_ncc_model", "find_NCC_model",
        "create_scaled_shape_model", "create_scaled_shape_model_default", "find_scaled_shape_model",
        "find_scaled_shape_model_m", "gen_rectangle2_contour_xld", "gen_ellipse_contour_xld",
        "create_scaled_shape_model_xld",
        // classes: vtables and a member of each
        "_ZTV4CImg", "_ZTV10CExtRegion", "_ZTV15CExtRegionArray", "_ZN10CExtRegion3andERKS_S1_",
        "_ZNK8CPoint2D1XEv", "_ZNK11CRectangle26Point1Ev", "_ZN8CEllipseC1Ev",
        "_ZTV11CExtNCCMode", "_ZN11CExtNCCMode21CreateNCCModeFromFileEPKc", "_ZTV13CExtShapeMode",
        "_ZN13CExtShapeMode23CreateShapeModeFromFileEPKc", "_ZN7CExtxld8addPointEff",
        "_ZN7CExtxld9getPointsERPfS1_Ri"};
    for (const char* name : names)
        EXPECT_NE(dlsym(library, name), nullptr) << name;
    // These symbols must not resolve: dlsym returning null means the library does not export them.
    for (const char* hidden : {"_ZTV7CBMPImg", "_ZN9CLeReader6ReadU8Ev", "_ZTVN3lvx10CShapeModeE", "_ZTVN3lvx8CNCCModeE"})
        EXPECT_EQ(dlsym(library, hidden), nullptr) << hidden;
    dlclose(library);
}
