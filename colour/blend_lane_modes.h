// The modes whose row loops run on lanes: every row is
//   TOCKLET_LANE_MODE(Name, how it is computed)
// with the same "how" as the mode's row in blend_mode_list.h, which is how the row loops find
// the mode's lane kernels. Each lane file (blend_lanes_*.cpp) gives every row here a formula on
// lanes; the tests check each one against the mode itself for every (s, d) pair.
//
// No include guard on purpose: included once per use with TOCKLET_LANE_MODE defined.
TOCKLET_LANE_MODE(Normal, PerChannel<normal>)
TOCKLET_LANE_MODE(Multiply, PerChannel<multiply>)
TOCKLET_LANE_MODE(Screen, PerChannel<screen>)
TOCKLET_LANE_MODE(Darken, PerChannel<darken>)
TOCKLET_LANE_MODE(Lighten, PerChannel<lighten>)
TOCKLET_LANE_MODE(Difference, PerChannel<difference>)
TOCKLET_LANE_MODE(Average, PerChannel<average>)
TOCKLET_LANE_MODE(Add, PerChannel<add>)
TOCKLET_LANE_MODE(Subtract, PerChannel<subtract>)
TOCKLET_LANE_MODE(W3CNormal, PerChannel<Separable<w3c_normal>>)
TOCKLET_LANE_MODE(W3CMultiply, PerChannel<Tabulated<Separable<w3c_multiply>>>)
TOCKLET_LANE_MODE(W3CScreen, PerChannel<Tabulated<Separable<w3c_screen>>>)
TOCKLET_LANE_MODE(W3COverlay, PerChannel<Tabulated<Separable<w3c_overlay>>>)
TOCKLET_LANE_MODE(W3CDarken, PerChannel<Tabulated<Separable<w3c_darken>>>)
TOCKLET_LANE_MODE(W3CLighten, PerChannel<Tabulated<Separable<w3c_lighten>>>)
TOCKLET_LANE_MODE(W3CColorDodge, PerChannel<Tabulated<Separable<w3c_color_dodge>>>)
TOCKLET_LANE_MODE(W3CColorBurn, PerChannel<Tabulated<Separable<w3c_color_burn>>>)
TOCKLET_LANE_MODE(W3CHardLight, PerChannel<Tabulated<Separable<w3c_hard_light>>>)
TOCKLET_LANE_MODE(W3CSoftLight, PerChannel<Tabulated<Separable<w3c_soft_light>>>)
TOCKLET_LANE_MODE(W3CDifference, PerChannel<Tabulated<Separable<w3c_difference>>>)
TOCKLET_LANE_MODE(W3CExclusion, PerChannel<Tabulated<Separable<w3c_exclusion>>>)
