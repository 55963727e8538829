// Component tiptap.
