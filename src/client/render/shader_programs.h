// The shader program table of the renderer.
#pragma once

// Builds the shader programs again for the new resolution.
void SetupShaderPrograms();
