// The one list of blend modes. Every row is
//   TOCKLET_BLEND_MODE(Name, Family, how it is computed, "what it does")
// and everything else is generated from it: the declaration of BlendName in blend_modes.h, its
// definition and its row in the table of BlendModes() in blend_modes.cpp. The table keeps the
// list's order; Normal comes first.
//
// Family is a BlendFamily enumerator: PerChannel (each result channel from its own channel pair
// alone), CrossChannel (a result channel also looks at the other channels of a colour),
// TangentProductBitwise (per channel too: the tangent curves, scaled products and bit
// operations) or ColourSpace (both colours go through a colour space and back).
//
// "How it is computed" names a formula and the wrapper that runs it; the maths of each formula is
// written once, as a comment above it in the family's formula header (per_channel_formulas.h,
// cross_channel_formulas.h, tangent_product_bitwise_formulas.h, colour_space_recipes.h,
// standard_formulas.h).
// In the descriptions, s is the source channel and d the destination channel.
//
// The standard modes (the W3C Compositing and Blending Level 1 set) are rows of their own kind,
//   TOCKLET_STANDARD_BLEND_MODE(Name, "keyword", Family, how, "what it does")
// with the CSS mix-blend-mode keyword as a second name: FindBlendMode answers to it where no
// mode's own name is the same word (so "multiply" stays the Multiply above, "soft-light" is
// W3CSoftLight), and always to "w3c-" and the keyword ("w3c-multiply").
//
// The other names a mode answers to are made from these rows too (BlendModeNames in
// blend_modes.h): the American spelling of every "Colour" in a name, and the editors' names of
// blend_mode_aliases.h, which refer to rows here by name.
//
// This file has no include guard on purpose: it is included once per use, each time with
// TOCKLET_BLEND_MODE and TOCKLET_STANDARD_BLEND_MODE defined to pick the columns that use needs.

// ---- Selection and plain arithmetic.
TOCKLET_BLEND_MODE(Normal, PerChannel, PerChannel<normal>, "the source colour as it is")
TOCKLET_BLEND_MODE(Lighten, PerChannel, PerChannel<lighten>, "the lighter of s and d")
TOCKLET_BLEND_MODE(Darken, PerChannel, PerChannel<darken>, "the darker of s and d")
TOCKLET_BLEND_MODE(Difference, PerChannel, PerChannel<difference>, "how far apart s and d are")
TOCKLET_BLEND_MODE(Average, PerChannel, PerChannel<average>, "the mean of s and d, rounded down")
TOCKLET_BLEND_MODE(Add, PerChannel, PerChannel<add>, "brightens: the sum, capped at white")
TOCKLET_BLEND_MODE(Subtract, PerChannel, PerChannel<subtract>,
                   "darkens: s taken from d, floored at black")
TOCKLET_BLEND_MODE(AddInverse, PerChannel, PerChannel<add_inverse>,
                   "brightens d by the inverse of s, capped")
TOCKLET_BLEND_MODE(LinearBurn, PerChannel, PerChannel<linear_burn>,
                   "darkens d by the inverse of s, floored")
TOCKLET_BLEND_MODE(LinearLight, PerChannel, PerChannel<linear_light>,
                   "burns below mid-grey s, dodges above, linearly")
TOCKLET_BLEND_MODE(OffsetAdd, PerChannel, PerChannel<offset_add>,
                   "the sum less mid-grey: mid-grey s leaves d")
TOCKLET_BLEND_MODE(OffsetAddSubtract, PerChannel, PerChannel<offset_add_subtract>,
                   "pushes d away from mid-grey by the offset of s")
TOCKLET_BLEND_MODE(PlusLinearBurn, PerChannel, PerChannel<plus_linear_burn>,
                   "d brightened by the linear burn of the two")
TOCKLET_BLEND_MODE(MinusSubtract, PerChannel, PerChannel<minus_subtract>,
                   "d less the subtraction, which is the darker of the two")
TOCKLET_BLEND_MODE(PlusDarken, PerChannel, PerChannel<plus_darken>,
                   "d brightened by the darker of the two")
TOCKLET_BLEND_MODE(MinusInverseDarken, PerChannel, PerChannel<minus_inverse_darken>,
                   "d darkened by the darker of inverse s and d")
TOCKLET_BLEND_MODE(MinusDifference, PerChannel, PerChannel<minus_difference>,
                   "d darkened by how far apart the two are")
TOCKLET_BLEND_MODE(ProductClamp, PerChannel, PerChannel<product_clamp>,
                   "the raw product, capped: white unless one is 0 or 1")
TOCKLET_BLEND_MODE(Modulo, PerChannel, PerChannel<modulo>, "the remainder of d over s + 1")

// ---- Products and scaled products.
TOCKLET_BLEND_MODE(Multiply, PerChannel, PerChannel<multiply>,
                   "darkens: the product, as if both were filters")
TOCKLET_BLEND_MODE(Screen, PerChannel, PerChannel<screen>,
                   "brightens: the inverse of the product of the inverses")
TOCKLET_BLEND_MODE(SourceTimesAverage, PerChannel, PerChannel<source_times_average>,
                   "s times the mean of the two")
TOCKLET_BLEND_MODE(DestTimesAverage, PerChannel, PerChannel<dest_times_average>,
                   "d times the mean of the two")
TOCKLET_BLEND_MODE(DestTimesMean, PerChannel, PerChannel<dest_times_mean>,
                   "d times the mean of the two, in one division")
TOCKLET_BLEND_MODE(SourceAsAlpha, PerChannel, PerChannel<source_as_alpha>,
                   "s laid over d with s as its own opacity")
TOCKLET_BLEND_MODE(DestTimesComplementDistance, PerChannel,
                   PerChannel<dest_times_complement_distance>,
                   "d scaled by how far s is from the inverse of d")
TOCKLET_BLEND_MODE(DestTimesSourceCubed, PerChannel, PerChannel<dest_times_source_cubed>,
                   "d scaled by the cube of s: a strong darken")
TOCKLET_BLEND_MODE(PlusSquaredProduct, PerChannel, PerChannel<plus_squared_product>,
                   "d brightened by d times the square of s")
TOCKLET_BLEND_MODE(MinusSquaredInverseProduct, PerChannel,
                   PerChannel<minus_squared_inverse_product>,
                   "d darkened by the square of inverse s times inverse d")
TOCKLET_BLEND_MODE(MidDistanceScale, PerChannel, PerChannel<mid_distance_scale>,
                   "d scaled by how far s is from mid-grey")

// ---- Light, dodge and burn. Formulas with branches on the channel values, divisions by a
// channel, floating-point steps or transcendental calls are Tabulated: looked up in a table of
// their own results, which costs less than computing them.
TOCKLET_BLEND_MODE(Overlay, PerChannel, PerChannel<Tabulated<overlay>>,
                   "multiplies dark d, screens light d: more contrast")
TOCKLET_BLEND_MODE(HardLight, PerChannel, PerChannel<Tabulated<hard_light>>,
                   "multiplies below mid-grey s, screens above")
TOCKLET_BLEND_MODE(PinLight, PerChannel, PerChannel<pin_light>,
                   "darkens with dark s, lightens with light s")
TOCKLET_BLEND_MODE(ColourDodge, PerChannel, PerChannel<Tabulated<colour_dodge>>,
                   "brightens d by dividing it by inverse s")
TOCKLET_BLEND_MODE(ColourBurn, PerChannel, PerChannel<Tabulated<colour_burn>>,
                   "darkens d by dividing its inverse by s")
TOCKLET_BLEND_MODE(BurnDodge, PerChannel, PerChannel<Tabulated<burn_dodge>>,
                   "burns below mid-grey s, dodges above")
TOCKLET_BLEND_MODE(Reflect, PerChannel, PerChannel<Tabulated<reflect>>,
                   "the square of s over inverse d: bright highlights")
TOCKLET_BLEND_MODE(Glow, PerChannel, PerChannel<Tabulated<glow>>,
                   "the square of d over inverse s: reflect the other way round")
TOCKLET_BLEND_MODE(Freeze, PerChannel, PerChannel<Tabulated<freeze>>,
                   "darkens by the square of inverse s over d")
TOCKLET_BLEND_MODE(Heat, PerChannel, PerChannel<Tabulated<heat>>,
                   "darkens by the square of inverse d over s")

// ---- Floating point.
TOCKLET_BLEND_MODE(Exclusion, PerChannel, PerChannel<exclusion>,
                   "like difference, with less contrast")
TOCKLET_BLEND_MODE(SoftLight, PerChannel, PerChannel<Tabulated<soft_light>>,
                   "gently brightens with light s, darkens with dark s")
TOCKLET_BLEND_MODE(Power, PerChannel, PerChannel<Tabulated<power>>, "d raised to the power s/255")
TOCKLET_BLEND_MODE(Logarithm, PerChannel, PerChannel<Tabulated<logarithm>>,
                   "d scaled by the logarithm of s")
TOCKLET_BLEND_MODE(DoubleMultiply, PerChannel, PerChannel<Tabulated<double_multiply>>,
                   "multiply at twice the strength, capped")
TOCKLET_BLEND_MODE(Quadratic, PerChannel, PerChannel<Tabulated<quadratic>>,
                   "d shifted by a parabola of s: dark s darkens, light s brightens")
TOCKLET_BLEND_MODE(InverseQuadratic, PerChannel, PerChannel<Tabulated<inverse_quadratic>>,
                   "quadratic on the inverse of s")
TOCKLET_BLEND_MODE(SineScale, PerChannel, PerChannel<Tabulated<sine_scale>>,
                   "d scaled by a sine of s: full at mid-grey")
TOCKLET_BLEND_MODE(CosineScale, PerChannel, PerChannel<Tabulated<cosine_scale>>,
                   "d scaled by a cosine of s: none at mid-grey")

// ---- Cross-channel.
TOCKLET_BLEND_MODE(LumaMix, CrossChannel, WithWeights<luma_mix>,
                   "each colour weighted by its own brightness")
TOCKLET_BLEND_MODE(LumaCrossMix, CrossChannel, WithWeights<luma_cross_mix>,
                   "each colour weighted by the other's brightness")
TOCKLET_BLEND_MODE(SumProduct, CrossChannel, WithSums<sum_product>,
                   "each channel plus its colour's total, multiplied")
TOCKLET_BLEND_MODE(SourceSumScaled, CrossChannel, WithSums<source_sum_scaled>,
                   "the channel sum scaled by the source's total")
TOCKLET_BLEND_MODE(DestSumScaled, CrossChannel, WithSums<dest_sum_scaled>,
                   "the channel sum scaled by the destination's total")
TOCKLET_BLEND_MODE(SumBrighten, CrossChannel, WithSums<sum_brighten>,
                   "d brightened by a quarter of the source's total plus s")
TOCKLET_BLEND_MODE(ChannelContrast, CrossChannel, WithOtherSources<channel_contrast>,
                   "d plus how far s stands out from the source's other channels")
TOCKLET_BLEND_MODE(ChannelContrastHalf, CrossChannel, WithOtherSources<channel_contrast_half>,
                   "channel contrast at half the weight of the other channels")

// ---- Composites: the first step completes all three channels before the second starts.
TOCKLET_BLEND_MODE(BurnDodgeThreshold, PerChannel, burn_dodge_threshold,
                   "burn-dodge, then each channel to black or white")
TOCKLET_BLEND_MODE(LumaMixAverage, CrossChannel, luma_mix_average,
                   "the mean of luma mix and luma cross mix")
TOCKLET_BLEND_MODE(QuadraticPair, PerChannel, quadratic_pair,
                   "inverse quadratic, then quadratic of that over d")
TOCKLET_BLEND_MODE(OverlayLumaCrossMix, CrossChannel, overlay_luma_cross_mix,
                   "luma cross mix of s over the overlay of the two")
TOCKLET_BLEND_MODE(MaxHardLightDoubleMultiply, PerChannel, max_hard_light_double_multiply,
                   "the lighter of hard light and double multiply")
TOCKLET_BLEND_MODE(ScreenSoftLight, PerChannel, screen_soft_light,
                   "s screened over the soft light of the two")
TOCKLET_BLEND_MODE(AddMultiply, PerChannel, add_multiply, "s added to the multiply of the two")
TOCKLET_BLEND_MODE(OverlaySoftLight, PerChannel, overlay_soft_light,
                   "the overlay of the two, soft-lit over d")

// ---- Tangent curves, scaled products and bits.
TOCKLET_BLEND_MODE(TangentOffset8, TangentProductBitwise, PerChannel<Tabulated<tangent<8>>>,
                   "d pushed by a tangent of s: black and white ends, gain 8")
TOCKLET_BLEND_MODE(TangentOffset32, TangentProductBitwise, PerChannel<Tabulated<tangent<32>>>,
                   "the tangent push at gain 32")
TOCKLET_BLEND_MODE(TangentOffset128, TangentProductBitwise, PerChannel<Tabulated<tangent<128>>>,
                   "the tangent push at gain 128")
TOCKLET_BLEND_MODE(PlusScaledProduct, TangentProductBitwise, PerChannel<plus_scaled_product>,
                   "d brightened by the product over 256")
TOCKLET_BLEND_MODE(ScaledProductLinearBurn, TangentProductBitwise,
                   PerChannel<scaled_product_linear_burn>,
                   "linear burn of d with the product over 256")
TOCKLET_BLEND_MODE(MinusScaledProduct, TangentProductBitwise, PerChannel<minus_scaled_product>,
                   "d darkened by the product over 256")
TOCKLET_BLEND_MODE(DropLowBits, TangentProductBitwise, PerChannel<drop_low_bits>,
                   "posterises d: the brighter s, the more low bits cleared")
TOCKLET_BLEND_MODE(And, TangentProductBitwise, PerChannel<bit_and>, "bitwise and")
TOCKLET_BLEND_MODE(Or, TangentProductBitwise, PerChannel<bit_or>, "bitwise or")
TOCKLET_BLEND_MODE(Xor, TangentProductBitwise, PerChannel<bit_xor>, "bitwise exclusive or")
TOCKLET_BLEND_MODE(Nand, TangentProductBitwise, PerChannel<bit_nand>, "bitwise and, inverted")
TOCKLET_BLEND_MODE(Nor, TangentProductBitwise, PerChannel<bit_nor>, "bitwise or, inverted")
TOCKLET_BLEND_MODE(Xnor, TangentProductBitwise, PerChannel<bit_xnor>,
                   "bitwise exclusive or, inverted")

// ---- Colour spaces: Space times recipe, (component of source or destination, ...) in the
// space's component order; components not named in a description come from d.
TOCKLET_BLEND_MODE(HSLHue, ColourSpace, (ComponentMix<HSL, Mix<FromS, FromD, FromD>>),
                   "HSL: source hue, destination saturation and lightness")
TOCKLET_BLEND_MODE(HSLSaturation, ColourSpace, (ComponentMix<HSL, Mix<FromD, FromS, FromD>>),
                   "HSL: source saturation, destination hue and lightness")
TOCKLET_BLEND_MODE(HSLLightness, ColourSpace, (ComponentMix<HSL, Mix<FromD, FromD, FromS>>),
                   "HSL: source lightness, destination hue and saturation")
TOCKLET_BLEND_MODE(HSLHueSaturation, ColourSpace, (ComponentMix<HSL, Mix<FromS, FromS, FromD>>),
                   "HSL: source hue and saturation, destination lightness")
TOCKLET_BLEND_MODE(HSLSaturationLightness, ColourSpace,
                   (ComponentMix<HSL, Mix<FromD, FromS, FromS>>),
                   "HSL: source saturation and lightness, destination hue")
TOCKLET_BLEND_MODE(HSLHueLightness, ColourSpace, (ComponentMix<HSL, Mix<FromS, FromD, FromS>>),
                   "HSL: source hue and lightness, destination saturation")
TOCKLET_BLEND_MODE(HSLSaturationAdd, ColourSpace,
                   (ComponentMix<HSL, Mix<FromD, SumAtMostOne, FromD>>),
                   "HSL: saturation of the two added, capped")
TOCKLET_BLEND_MODE(HSLSaturationLinearBurn, ColourSpace,
                   (ComponentMix<HSL, Mix<FromD, LinearBurnAtLeastZero, FromD>>),
                   "HSL: saturation of the two linear-burnt")
TOCKLET_BLEND_MODE(HSLSaturationSubtract, ColourSpace,
                   (ComponentMix<HSL, Mix<FromD, DifferenceAtLeastZero, FromD>>),
                   "HSL: source saturation taken from the destination's")
TOCKLET_BLEND_MODE(HSLSaturationAverage, ColourSpace,
                   (ComponentMix<HSL, Mix<FromD, Average, FromD>>),
                   "HSL: the mean saturation of the two")
TOCKLET_BLEND_MODE(HSLLightnessAdd, ColourSpace,
                   (ComponentMix<HSL, Mix<FromD, FromD, SumAtMostOne>>),
                   "HSL: lightness of the two added, capped")
TOCKLET_BLEND_MODE(HSLLightnessLinearBurn, ColourSpace,
                   (ComponentMix<HSL, Mix<FromD, FromD, LinearBurnAtLeastZero>>),
                   "HSL: lightness of the two linear-burnt")
TOCKLET_BLEND_MODE(HSLLightnessSubtract, ColourSpace,
                   (ComponentMix<HSL, Mix<FromD, FromD, DifferenceAtLeastZero>>),
                   "HSL: source lightness taken from the destination's")
TOCKLET_BLEND_MODE(HSLLightnessAverage, ColourSpace,
                   (ComponentMix<HSL, Mix<FromD, FromD, Average>>),
                   "HSL: the mean lightness of the two")
TOCKLET_BLEND_MODE(HSVValue, ColourSpace, (ComponentMix<HSV, Mix<FromD, FromD, FromS>>),
                   "HSV: source value, destination hue and saturation")
TOCKLET_BLEND_MODE(HSVValueDarken, ColourSpace, (ComponentMix<HSV, Mix<FromD, FromD, Darker>>),
                   "HSV: the lower value of the two")
TOCKLET_BLEND_MODE(HSVValueLighten, ColourSpace, (ComponentMix<HSV, Mix<FromD, FromD, Lighter>>),
                   "HSV: the higher value of the two")
TOCKLET_BLEND_MODE(HSVValueAverage, ColourSpace, (ComponentMix<HSV, Mix<FromD, FromD, Average>>),
                   "HSV: the mean value of the two")
TOCKLET_BLEND_MODE(HCYChroma, ColourSpace, (ComponentMix<HCY, Mix<FromD, FromS, FromD>>),
                   "HCY: source chroma, destination hue and luma")
TOCKLET_BLEND_MODE(HCYHueChroma, ColourSpace, (ComponentMix<HCY, Mix<FromS, FromS, FromD>>),
                   "HCY: source hue and chroma, destination luma")
TOCKLET_BLEND_MODE(HCYChromaLuma, ColourSpace, (ComponentMix<HCY, Mix<FromD, FromS, FromS>>),
                   "HCY: source chroma and luma, destination hue")
TOCKLET_BLEND_MODE(HCYHueLuma, ColourSpace, (ComponentMix<HCY, Mix<FromS, FromD, FromS>>),
                   "HCY: source hue and luma, destination chroma")
TOCKLET_BLEND_MODE(CMYKMagentaYellow, ColourSpace,
                   (ComponentMix<CMYK, Mix<FromD, FromS, FromS, FromD>>),
                   "CMYK: source magenta and yellow")
TOCKLET_BLEND_MODE(CMYKCyanYellow, ColourSpace,
                   (ComponentMix<CMYK, Mix<FromS, FromD, FromS, FromD>>),
                   "CMYK: source cyan and yellow")
TOCKLET_BLEND_MODE(CMYKCyanMagenta, ColourSpace,
                   (ComponentMix<CMYK, Mix<FromS, FromS, FromD, FromD>>),
                   "CMYK: source cyan and magenta")
TOCKLET_BLEND_MODE(CMYKBlack, ColourSpace, (ComponentMix<CMYK, Mix<FromD, FromD, FromD, FromS>>),
                   "CMYK: source black")
TOCKLET_BLEND_MODE(CMYKMagentaYellowBlack, ColourSpace,
                   (ComponentMix<CMYK, Mix<FromD, FromS, FromS, FromS>>),
                   "CMYK: source magenta, yellow and black")
TOCKLET_BLEND_MODE(CMYKCyanYellowBlack, ColourSpace,
                   (ComponentMix<CMYK, Mix<FromS, FromD, FromS, FromS>>),
                   "CMYK: source cyan, yellow and black")
TOCKLET_BLEND_MODE(CMYKCyanMagentaBlack, ColourSpace,
                   (ComponentMix<CMYK, Mix<FromS, FromS, FromD, FromS>>),
                   "CMYK: source cyan, magenta and black")
TOCKLET_BLEND_MODE(XYZX, ColourSpace, (ComponentMix<XYZ, Mix<FromS, FromD, FromD>>),
                   "XYZ: source X")
TOCKLET_BLEND_MODE(XYZY, ColourSpace, (ComponentMix<XYZ, Mix<FromD, FromS, FromD>>),
                   "XYZ: source Y (luminance)")
TOCKLET_BLEND_MODE(XYZZ, ColourSpace, (ComponentMix<XYZ, Mix<FromD, FromD, FromS>>),
                   "XYZ: source Z")
TOCKLET_BLEND_MODE(XYZXY, ColourSpace, (ComponentMix<XYZ, Mix<FromS, FromS, FromD>>),
                   "XYZ: source X and Y")
TOCKLET_BLEND_MODE(XYZYZ, ColourSpace, (ComponentMix<XYZ, Mix<FromD, FromS, FromS>>),
                   "XYZ: source Y and Z")
TOCKLET_BLEND_MODE(XYZXZ, ColourSpace, (ComponentMix<XYZ, Mix<FromS, FromD, FromS>>),
                   "XYZ: source X and Z")
TOCKLET_BLEND_MODE(XYZMultiply, ColourSpace, (ComponentMix<XYZ, Mix<Product, Product, Product>>),
                   "XYZ: the components multiplied")
TOCKLET_BLEND_MODE(XYZAdd, ColourSpace, (ComponentMix<XYZ, Mix<Sum, Sum, Sum>>),
                   "XYZ: the components added")
TOCKLET_BLEND_MODE(XYZLinearBurn, ColourSpace,
                   (ComponentMix<XYZ, Mix<LinearBurn, LinearBurn, LinearBurn>>),
                   "XYZ: the components linear-burnt")
TOCKLET_BLEND_MODE(LabLightness, ColourSpace, (ComponentMix<Lab, Mix<FromS, FromD, FromD>>),
                   "L*a*b*: source lightness, destination colour")
TOCKLET_BLEND_MODE(LabA, ColourSpace, (ComponentMix<Lab, Mix<FromD, FromS, FromD>>),
                   "L*a*b*: source a* (green to red)")
TOCKLET_BLEND_MODE(LabB, ColourSpace, (ComponentMix<Lab, Mix<FromD, FromD, FromS>>),
                   "L*a*b*: source b* (blue to yellow)")
TOCKLET_BLEND_MODE(LabLightnessA, ColourSpace, (ComponentMix<Lab, Mix<FromS, FromS, FromD>>),
                   "L*a*b*: source L* and a*")
TOCKLET_BLEND_MODE(LabLightnessB, ColourSpace, (ComponentMix<Lab, Mix<FromS, FromD, FromS>>),
                   "L*a*b*: source L* and b*")
TOCKLET_BLEND_MODE(LabAB, ColourSpace, (ComponentMix<Lab, Mix<FromD, FromS, FromS>>),
                   "L*a*b*: source colour, destination lightness")
TOCKLET_BLEND_MODE(LabAddAB, ColourSpace, (ComponentMix<Lab, Mix<Average, Sum, Sum>>),
                   "L*a*b*: mean lightness, colour components added")
TOCKLET_BLEND_MODE(YIQLuma, ColourSpace, (ComponentMix<YIQ, Mix<FromS, FromD, FromD>>),
                   "YIQ: source luma, destination colour")
TOCKLET_BLEND_MODE(YIQI, ColourSpace, (ComponentMix<YIQ, Mix<FromD, FromS, FromD>>),
                   "YIQ: source I (orange to blue)")
TOCKLET_BLEND_MODE(YIQQ, ColourSpace, (ComponentMix<YIQ, Mix<FromD, FromD, FromS>>),
                   "YIQ: source Q (purple to green)")
TOCKLET_BLEND_MODE(YIQLumaI, ColourSpace, (ComponentMix<YIQ, Mix<FromS, FromS, FromD>>),
                   "YIQ: source Y and I")
TOCKLET_BLEND_MODE(YIQLumaQ, ColourSpace, (ComponentMix<YIQ, Mix<FromS, FromD, FromS>>),
                   "YIQ: source Y and Q")
TOCKLET_BLEND_MODE(YIQIQ, ColourSpace, (ComponentMix<YIQ, Mix<FromD, FromS, FromS>>),
                   "YIQ: source colour, destination luma")
TOCKLET_BLEND_MODE(YIQLumaAdd, ColourSpace, (ComponentMix<YIQ, Mix<Sum, FromD, FromD>>),
                   "YIQ: the lumas added")
TOCKLET_BLEND_MODE(YIQLumaSubtract, ColourSpace, (ComponentMix<YIQ, Mix<Difference, FromD, FromD>>),
                   "YIQ: source luma taken from the destination's")
TOCKLET_BLEND_MODE(YIQIAdd, ColourSpace, (ComponentMix<YIQ, Mix<FromD, Sum, FromD>>),
                   "YIQ: the I components added")
TOCKLET_BLEND_MODE(YIQQAdd, ColourSpace, (ComponentMix<YIQ, Mix<FromD, FromD, Sum>>),
                   "YIQ: the Q components added")
TOCKLET_BLEND_MODE(YIQMultiplyAverage, ColourSpace,
                   (ComponentMix<YIQ, Mix<Product, Average, Average>>),
                   "YIQ: lumas multiplied, colour components averaged")
TOCKLET_BLEND_MODE(YIQSwapAdd, ColourSpace, (ComponentMix<YIQ, SwapAdd>),
                   "YIQ: destination I and Q swapped, source's added")
TOCKLET_BLEND_MODE(YIQQMultiply, ColourSpace, yiq_q_multiply,
                   "YIQ Q, then the source multiplied with that")
TOCKLET_BLEND_MODE(YUVU, ColourSpace, (ComponentMix<YUV, Mix<FromD, FromS, FromD>>),
                   "YUV: source U (blue difference)")
TOCKLET_BLEND_MODE(YUVV, ColourSpace, (ComponentMix<YUV, Mix<FromD, FromD, FromS>>),
                   "YUV: source V (red difference)")
TOCKLET_BLEND_MODE(YUVLumaU, ColourSpace, (ComponentMix<YUV, Mix<FromS, FromS, FromD>>),
                   "YUV: source Y and U")
TOCKLET_BLEND_MODE(YUVLumaV, ColourSpace, (ComponentMix<YUV, Mix<FromS, FromD, FromS>>),
                   "YUV: source Y and V")
TOCKLET_BLEND_MODE(YUVUV, ColourSpace, (ComponentMix<YUV, Mix<FromD, FromS, FromS>>),
                   "YUV: source colour, destination luma")
TOCKLET_BLEND_MODE(YUVUAdd, ColourSpace, (ComponentMix<YUV, Mix<FromD, Sum, FromD>>),
                   "YUV: the U components added")
TOCKLET_BLEND_MODE(YUVVAdd, ColourSpace, (ComponentMix<YUV, Mix<FromD, FromD, Sum>>),
                   "YUV: the V components added")
TOCKLET_BLEND_MODE(YUVSwapAdd, ColourSpace, (ComponentMix<YUV, SwapAdd>),
                   "YUV: destination U and V swapped, source's added")

// ---- The standard modes: computed in double from c / 255, rounded to the nearest level. Below,
// the backdrop is the destination.
TOCKLET_STANDARD_BLEND_MODE(W3CNormal, "normal", Standard, PerChannel<Separable<w3c_normal>>,
                            "standard normal: the source colour")
TOCKLET_STANDARD_BLEND_MODE(W3CMultiply, "multiply", Standard,
                            PerChannel<Tabulated<Separable<w3c_multiply>>>,
                            "standard multiply: the product, rounded")
TOCKLET_STANDARD_BLEND_MODE(W3CScreen, "screen", Standard,
                            PerChannel<Tabulated<Separable<w3c_screen>>>,
                            "standard screen: the inverse product of the inverses, rounded")
TOCKLET_STANDARD_BLEND_MODE(W3COverlay, "overlay", Standard,
                            PerChannel<Tabulated<Separable<w3c_overlay>>>,
                            "standard overlay: hard light with backdrop and source exchanged")
TOCKLET_STANDARD_BLEND_MODE(W3CDarken, "darken", Standard,
                            PerChannel<Tabulated<Separable<w3c_darken>>>,
                            "standard darken: the darker of the two")
TOCKLET_STANDARD_BLEND_MODE(W3CLighten, "lighten", Standard,
                            PerChannel<Tabulated<Separable<w3c_lighten>>>,
                            "standard lighten: the lighter of the two")
TOCKLET_STANDARD_BLEND_MODE(W3CColorDodge, "color-dodge", Standard,
                            PerChannel<Tabulated<Separable<w3c_color_dodge>>>,
                            "brightens the backdrop to reflect the source; black leaves it")
TOCKLET_STANDARD_BLEND_MODE(W3CColorBurn, "color-burn", Standard,
                            PerChannel<Tabulated<Separable<w3c_color_burn>>>,
                            "darkens the backdrop to reflect the source; white leaves it")
TOCKLET_STANDARD_BLEND_MODE(W3CHardLight, "hard-light", Standard,
                            PerChannel<Tabulated<Separable<w3c_hard_light>>>,
                            "multiplies or screens by the source: a harsh spotlight")
TOCKLET_STANDARD_BLEND_MODE(W3CSoftLight, "soft-light", Standard,
                            PerChannel<Tabulated<Separable<w3c_soft_light>>>,
                            "darkens or lightens by the source: a diffused spotlight")
TOCKLET_STANDARD_BLEND_MODE(W3CDifference, "difference", Standard,
                            PerChannel<Tabulated<Separable<w3c_difference>>>,
                            "standard difference: how far apart the two are")
TOCKLET_STANDARD_BLEND_MODE(W3CExclusion, "exclusion", Standard,
                            PerChannel<Tabulated<Separable<w3c_exclusion>>>,
                            "like difference, with less contrast")
TOCKLET_STANDARD_BLEND_MODE(W3CHue, "hue", StandardNonSeparable, NonSeparable<w3c_hue>,
                            "source hue, backdrop saturation and luminosity")
TOCKLET_STANDARD_BLEND_MODE(W3CSaturation, "saturation", StandardNonSeparable,
                            NonSeparable<w3c_saturation>,
                            "source saturation, backdrop hue and luminosity")
TOCKLET_STANDARD_BLEND_MODE(W3CColor, "color", StandardNonSeparable, NonSeparable<w3c_color>,
                            "source hue and saturation, backdrop luminosity")
TOCKLET_STANDARD_BLEND_MODE(W3CLuminosity, "luminosity", StandardNonSeparable,
                            NonSeparable<w3c_luminosity>,
                            "backdrop hue and saturation, source luminosity")
