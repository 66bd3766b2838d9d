// The item screens rendered into textures: readmes, documents, computer
// screens and the text-mode arcade screen.
#pragma once

void RenderReadmeTexture(int item, int textureSlot);
void RenderDocumentTexture(int item, int textureSlot);
void RenderComputerScreenTexture(int item, int textureSlot);
void RenderTextModeScreenTexture(int item, int textureSlot);
