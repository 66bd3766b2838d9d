// The item screens rendered into textures: readmes, documents, computer
// screens and the text-mode arcade screen.
#pragma once

// Each draws the item's screen into the texture slot.
void RenderReadmeTexture(int item, int textureSlot);          // a newspaper
void RenderDocumentTexture(int item, int textureSlot);        // a memo
void RenderComputerScreenTexture(int item, int textureSlot);  // a computer's text screen
void RenderTextModeScreenTexture(int item, int textureSlot);  // the arcade's text mode
