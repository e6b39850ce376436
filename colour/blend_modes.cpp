// The one table of blend modes: the tool, the tests and the benchmarks all iterate it, so a row
// added here is listed, tested and benchmarked at once.
#include "tocklet/colour/blend_modes.h"

namespace tocklet {

namespace {

constexpr BlendMode kModes[] = {
    {"Normal", BlendNormal},
    {"Lighten", BlendLighten},
    {"Darken", BlendDarken},
    {"Difference", BlendDifference},
    {"Average", BlendAverage},
    {"Add", BlendAdd},
    {"Subtract", BlendSubtract},
    {"AddInverse", BlendAddInverse},
    {"LinearBurn", BlendLinearBurn},
    {"LinearLight", BlendLinearLight},
    {"OffsetAdd", BlendOffsetAdd},
    {"OffsetAddSubtract", BlendOffsetAddSubtract},
    {"PlusLinearBurn", BlendPlusLinearBurn},
    {"MinusSubtract", BlendMinusSubtract},
    {"PlusDarken", BlendPlusDarken},
    {"MinusInverseDarken", BlendMinusInverseDarken},
    {"MinusDifference", BlendMinusDifference},
    {"ProductClamp", BlendProductClamp},
    {"Modulo", BlendModulo},
    {"Multiply", BlendMultiply},
    {"Screen", BlendScreen},
    {"SourceTimesAverage", BlendSourceTimesAverage},
    {"DestTimesAverage", BlendDestTimesAverage},
    {"DestTimesMean", BlendDestTimesMean},
    {"SourceAsAlpha", BlendSourceAsAlpha},
    {"DestTimesComplementDistance", BlendDestTimesComplementDistance},
    {"DestTimesSourceCubed", BlendDestTimesSourceCubed},
    {"PlusSquaredProduct", BlendPlusSquaredProduct},
    {"MinusSquaredInverseProduct", BlendMinusSquaredInverseProduct},
    {"MidDistanceScale", BlendMidDistanceScale},
    {"Overlay", BlendOverlay},
    {"HardLight", BlendHardLight},
    {"PinLight", BlendPinLight},
    {"ColourDodge", BlendColourDodge},
    {"ColourBurn", BlendColourBurn},
    {"BurnDodge", BlendBurnDodge},
    {"Reflect", BlendReflect},
    {"Glow", BlendGlow},
    {"Freeze", BlendFreeze},
    {"Heat", BlendHeat},
    {"Exclusion", BlendExclusion},
    {"SoftLight", BlendSoftLight},
    {"Power", BlendPower},
    {"Logarithm", BlendLogarithm},
    {"DoubleMultiply", BlendDoubleMultiply},
    {"Quadratic", BlendQuadratic},
    {"InverseQuadratic", BlendInverseQuadratic},
    {"SineScale", BlendSineScale},
    {"CosineScale", BlendCosineScale},
    {"LumaMix", BlendLumaMix},
    {"LumaCrossMix", BlendLumaCrossMix},
    {"SumProduct", BlendSumProduct},
    {"SourceSumScaled", BlendSourceSumScaled},
    {"DestSumScaled", BlendDestSumScaled},
    {"SumBrighten", BlendSumBrighten},
    {"ChannelContrast", BlendChannelContrast},
    {"ChannelContrastHalf", BlendChannelContrastHalf},
    {"BurnDodgeThreshold", BlendBurnDodgeThreshold},
    {"LumaMixAverage", BlendLumaMixAverage},
    {"QuadraticPair", BlendQuadraticPair},
    {"OverlayLumaCrossMix", BlendOverlayLumaCrossMix},
    {"MaxHardLightDoubleMultiply", BlendMaxHardLightDoubleMultiply},
    {"ScreenSoftLight", BlendScreenSoftLight},
    {"AddMultiply", BlendAddMultiply},
    {"OverlaySoftLight", BlendOverlaySoftLight},
    {"TangentOffset8", BlendTangentOffset8},
    {"TangentOffset32", BlendTangentOffset32},
    {"TangentOffset128", BlendTangentOffset128},
    {"PlusScaledProduct", BlendPlusScaledProduct},
    {"ScaledProductLinearBurn", BlendScaledProductLinearBurn},
    {"MinusScaledProduct", BlendMinusScaledProduct},
    {"DropLowBits", BlendDropLowBits},
    {"And", BlendAnd},
    {"Or", BlendOr},
    {"Xor", BlendXor},
    {"Nand", BlendNand},
    {"Nor", BlendNor},
    {"Xnor", BlendXnor},
    // ---- Colour-space modes (colour/blend_space.cpp).
    {"HSLHue", BlendHSLHue},
    {"HSLSaturation", BlendHSLSaturation},
    {"HSLLightness", BlendHSLLightness},
    {"HSLHueSaturation", BlendHSLHueSaturation},
    {"HSLSaturationLightness", BlendHSLSaturationLightness},
    {"HSLHueLightness", BlendHSLHueLightness},
    {"HSLSaturationAdd", BlendHSLSaturationAdd},
    {"HSLSaturationLinearBurn", BlendHSLSaturationLinearBurn},
    {"HSLSaturationSubtract", BlendHSLSaturationSubtract},
    {"HSLSaturationAverage", BlendHSLSaturationAverage},
    {"HSLLightnessAdd", BlendHSLLightnessAdd},
    {"HSLLightnessLinearBurn", BlendHSLLightnessLinearBurn},
    {"HSLLightnessSubtract", BlendHSLLightnessSubtract},
    {"HSLLightnessAverage", BlendHSLLightnessAverage},
    {"HSVValue", BlendHSVValue},
    {"HSVValueDarken", BlendHSVValueDarken},
    {"HSVValueLighten", BlendHSVValueLighten},
    {"HSVValueAverage", BlendHSVValueAverage},
    {"HCYChroma", BlendHCYChroma},
    {"HCYHueChroma", BlendHCYHueChroma},
    {"HCYChromaLuma", BlendHCYChromaLuma},
    {"HCYHueLuma", BlendHCYHueLuma},
    {"CMYKMagentaYellow", BlendCMYKMagentaYellow},
    {"CMYKCyanYellow", BlendCMYKCyanYellow},
    {"CMYKCyanMagenta", BlendCMYKCyanMagenta},
    {"CMYKBlack", BlendCMYKBlack},
    {"CMYKMagentaYellowBlack", BlendCMYKMagentaYellowBlack},
    {"CMYKCyanYellowBlack", BlendCMYKCyanYellowBlack},
    {"CMYKCyanMagentaBlack", BlendCMYKCyanMagentaBlack},
    {"XYZX", BlendXYZX},
    {"XYZY", BlendXYZY},
    {"XYZZ", BlendXYZZ},
    {"XYZXY", BlendXYZXY},
    {"XYZYZ", BlendXYZYZ},
    {"XYZXZ", BlendXYZXZ},
    {"XYZMultiply", BlendXYZMultiply},
    {"XYZAdd", BlendXYZAdd},
    {"XYZLinearBurn", BlendXYZLinearBurn},
    {"LabLightness", BlendLabLightness},
    {"LabA", BlendLabA},
    {"LabB", BlendLabB},
    {"LabLightnessA", BlendLabLightnessA},
    {"LabLightnessB", BlendLabLightnessB},
    {"LabAB", BlendLabAB},
    {"LabAddAB", BlendLabAddAB},
    {"YIQLuma", BlendYIQLuma},
    {"YIQI", BlendYIQI},
    {"YIQQ", BlendYIQQ},
    {"YIQLumaI", BlendYIQLumaI},
    {"YIQLumaQ", BlendYIQLumaQ},
    {"YIQIQ", BlendYIQIQ},
    {"YIQLumaAdd", BlendYIQLumaAdd},
    {"YIQLumaSubtract", BlendYIQLumaSubtract},
    {"YIQIAdd", BlendYIQIAdd},
    {"YIQQAdd", BlendYIQQAdd},
    {"YIQMultiplyAverage", BlendYIQMultiplyAverage},
    {"YIQSwapAdd", BlendYIQSwapAdd},
    {"YIQQMultiply", BlendYIQQMultiply},
    {"YUVU", BlendYUVU},
    {"YUVV", BlendYUVV},
    {"YUVLumaU", BlendYUVLumaU},
    {"YUVLumaV", BlendYUVLumaV},
    {"YUVUV", BlendYUVUV},
    {"YUVUAdd", BlendYUVUAdd},
    {"YUVVAdd", BlendYUVVAdd},
    {"YUVSwapAdd", BlendYUVSwapAdd},
};

constexpr char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i])) return false;
    }
    return true;
}

}  // namespace

std::span<const BlendMode> BlendModes() {
    return kModes;
}

const BlendMode* FindBlendMode(std::string_view name) {
    for (const BlendMode& mode : kModes) {
        if (SameIgnoringCase(mode.name, name)) return &mode;
    }
    return nullptr;
}

}  // namespace tocklet
