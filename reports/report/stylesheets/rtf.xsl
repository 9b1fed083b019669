<?xml version="1.0" encoding="UTF-8"?>
<!-- RTF stylesheet of reports: sorted report XML in; the document is
     written step by step by the RTF writer, whose steps are the extension
     functions of the namespace "urn:rtf-object". Every call sits in a
     template, so the steps run in document order. The text output of the
     transformation itself is thrown away. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
                xmlns:rtf="urn:rtf-object" exclude-result-prefixes="rtf">
  <xsl:output method="text" encoding="UTF-8"/>

  <xsl:param name="showCover_filepart" select="0"/>
  <xsl:param name="showCover_audiopart" select="0"/>
  <xsl:param name="summary" select="'Summary'"/>
  <xsl:param name="categories" select="'Categories'"/>
  <xsl:param name="cddvds" select="'Entries'"/>
  <xsl:param name="audiotracks" select="'Audio tracks'"/>
  <xsl:param name="totalprice" select="'Total price'"/>
  <xsl:param name="emptytext" select="'The library holds no entries.'"/>

  <xsl:template match="/report">
    <xsl:value-of select="rtf:get-StartWrite()"/>
    <xsl:value-of select="rtf:get-WriteHeaderFooter(string(@title))"/>
    <xsl:if test="not(category | file-structure | audio-details | summary)">
      <xsl:value-of select="rtf:get-WriteString('\pard ')"/>
      <xsl:value-of select="rtf:get-WriteSummary(0, $emptytext)"/>
    </xsl:if>
    <xsl:choose>
      <xsl:when test="category and not(category/file-structure | category/audio-details)">
        <xsl:call-template name="category-table"/>
      </xsl:when>
      <xsl:otherwise>
        <xsl:apply-templates select="category | file-structure | audio-details"/>
      </xsl:otherwise>
    </xsl:choose>
    <xsl:apply-templates select="summary"/>
    <xsl:value-of select="rtf:get-EndWrite()"/>
  </xsl:template>

  <!-- Categories without entries: one table, a row per category. -->
  <xsl:template name="category-table">
    <xsl:value-of select="rtf:get-WriteSimpleCatTableHeader(boolean(category/creation-date), boolean(category/cddvd-number),
                          boolean(category/audio-tracks), boolean(category/price), boolean(category/comment))"/>
    <xsl:for-each select="category">
      <xsl:value-of select="rtf:get-WriteSimpleCatRow(string(@name), translate(creation-date, 'T', ' '),
                            string(cddvd-number), string(audio-tracks), string(price), string(comment))"/>
    </xsl:for-each>
    <xsl:value-of select="rtf:get-WriteString('}\pard\par ')"/>
  </xsl:template>

  <xsl:template match="category">
    <xsl:value-of select="rtf:get-WriteWithFileAudioCategory(string(@name), translate(creation-date, 'T', ' '),
                          string(cddvd-number), string(audio-tracks), string(price), string(comment))"/>
    <xsl:apply-templates select="file-structure | audio-details"/>
  </xsl:template>

  <xsl:template match="file-structure">
    <xsl:value-of select="rtf:get-WriteFileCDPart($showCover_filepart = 1 and cover-image != '', string(media-type),
                          boolean(file-items), string(cover-image), string(@cd-name), string(cd-capacity),
                          string(recording-depth), string(tracks), string(price), string(location))"/>
    <xsl:if test="file-items">
      <xsl:value-of select="rtf:get-WriteFileItemPart(1, 0, '', '', '')"/>
      <xsl:for-each select="file-items">
        <xsl:value-of select="rtf:get-WriteFileItemPart(0, @type = 'folder', string(file-name),
                              translate(modification-date, 'T', ' '), string(file-size))"/>
      </xsl:for-each>
      <xsl:value-of select="rtf:get-WriteString('\cell\row\pard ')"/>
    </xsl:if>
  </xsl:template>

  <xsl:template match="audio-details">
    <xsl:variable name="length">
      <xsl:call-template name="duration"><xsl:with-param name="seconds" select="length"/></xsl:call-template>
    </xsl:variable>
    <xsl:value-of select="rtf:get-WriteAudioCDPart($showCover_audiopart = 1 and cover-image != '', 0,
                          boolean(track-item), string(cover-image), string(album), string(artist), string(genre),
                          string(year), string(tracks), string($length), string(catalog-number), string(price),
                          string(location))"/>
    <xsl:if test="track-item">
      <xsl:value-of select="rtf:get-WriteAudioItemPart(1, '', '', string((track-item/track-ISRC)[normalize-space()][1]),
                            string((track-item/track-performer)[normalize-space()][1]), string((track-item/track-composer)[normalize-space()][1]),
                            string((track-item/track-songwriter)[normalize-space()][1]))"/>
      <xsl:for-each select="track-item">
        <xsl:variable name="trackLength">
          <xsl:call-template name="duration"><xsl:with-param name="seconds" select="track-length"/></xsl:call-template>
        </xsl:variable>
        <xsl:value-of select="rtf:get-WriteAudioItemPart(0, string(track-name), string($trackLength),
                              string(track-ISRC), string(track-performer), string(track-composer),
                              string(track-songwriter))"/>
      </xsl:for-each>
      <xsl:value-of select="rtf:get-WriteString('\cell\row\pard ')"/>
    </xsl:if>
  </xsl:template>

  <xsl:template match="summary">
    <xsl:value-of select="rtf:get-WriteString('\pard\par ')"/>
    <xsl:value-of select="rtf:get-WriteSummary(1, $summary)"/>
    <xsl:call-template name="summary-line"><xsl:with-param name="label" select="$categories"/><xsl:with-param name="node" select="category-count"/></xsl:call-template>
    <xsl:call-template name="summary-line"><xsl:with-param name="label" select="$cddvds"/><xsl:with-param name="node" select="entry-count"/></xsl:call-template>
    <xsl:call-template name="summary-line"><xsl:with-param name="label" select="$audiotracks"/><xsl:with-param name="node" select="track-count"/></xsl:call-template>
    <xsl:call-template name="summary-line"><xsl:with-param name="label" select="$totalprice"/><xsl:with-param name="node" select="total-price"/></xsl:call-template>
  </xsl:template>

  <xsl:template name="summary-line">
    <xsl:param name="label"/>
    <xsl:param name="node"/>
    <xsl:if test="normalize-space($node) != ''">
      <xsl:value-of select="rtf:get-WriteSummary(0, concat($label, ': ', $node))"/>
    </xsl:if>
  </xsl:template>

  <xsl:template name="duration">
    <xsl:param name="seconds"/>
    <xsl:if test="string(number($seconds)) != 'NaN'">
      <xsl:value-of select="floor($seconds div 60)"/>:<xsl:value-of select="format-number($seconds mod 60, '00')"/>
    </xsl:if>
  </xsl:template>
</xsl:stylesheet>
