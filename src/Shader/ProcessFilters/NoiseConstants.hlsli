// ノイズ's constant buffer, included inside each of its shaders' cbuffer blocks (one layout for the
// filter's passes and their quads).
float2 offset;
float2 cycle;
float2 octaveStep;
int type;
int keepAlpha;
float level;
float limit;
float limitRatio;
float shuffledDepth;
int4 layersA;  // per octave: the table shift of its lower layer (79 k mod 256)
int4 layersB;  // octaves 4 and 5 in x, y
float4 depthA; // per octave: the weight of its upper layer
float4 depthB;
