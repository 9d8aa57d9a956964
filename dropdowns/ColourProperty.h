// DROPDOWN_COLOUR(Name): a colour setting of an appearance class, read by Name() and set by
// SetName(), which tells Changed() when the colour changes; it is held in the member FName.
// Included where a class declares such colours, the macro taken away (#undef) after them: the
// file has no include guard, so that each class may include it again.
#define DROPDOWN_COLOUR(Name)                                                                                \
    TColor Name() const                                                                                      \
    {                                                                                                        \
        return F##Name;                                                                                      \
    }                                                                                                        \
    void Set##Name(TColor Value)                                                                             \
    {                                                                                                        \
        if (F##Name != Value) {                                                                              \
            F##Name = Value;                                                                                 \
            Changed();                                                                                       \
        }                                                                                                    \
    }
