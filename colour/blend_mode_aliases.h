// The names image editors give to modes of blend_mode_list.h that compute exactly the same
// results. Every row is
//   TOCKLET_BLEND_MODE_ALIAS(EditorName, Mode, "the editors' formula")
// where Mode is the name of a row of blend_mode_list.h as it stands there (a misspelt one does not
// compile). A row goes here only when the mode gives the formula's result on every one of the
// 65,536 channel pairs; the tests check each row that way against the formula written out anew.
// Names that look alike but compute otherwise stay out: an editor's Divide (d / s: no mode here
// divides d by s), Grain Merge (s + d - 128, where OffsetAdd takes 127), Vivid Light (burn and
// dodge by 2 s, where BurnDodge uses s itself).
//
// No include guard on purpose: included once per use with TOCKLET_BLEND_MODE_ALIAS defined.
TOCKLET_BLEND_MODE_ALIAS(LinearDodge, Add, "min(255, s + d)")
TOCKLET_BLEND_MODE_ALIAS(Addition, Add, "min(255, s + d)")
TOCKLET_BLEND_MODE_ALIAS(DarkenOnly, Darken, "min(s, d)")
TOCKLET_BLEND_MODE_ALIAS(LightenOnly, Lighten, "max(s, d)")
