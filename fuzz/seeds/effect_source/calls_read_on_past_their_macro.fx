// Calls an expansion leaves open, whose arguments name the macro itself.
#define f(x) [x]
#define g f(g
#define X(a) a(X
#define ID(x) x
#define OPENS ID(OPENS
float a g);
float b X(f)(0));
#if OPENS) || (0 && (1, 2)) || (0 ? 1, 2 : 0)
float c;
#endif
